# Plays the game once with OPTIONS, every EVERY-th retrace dumped into DIR, and keeps all it
# printed, both streams in the order written, in DIR/output.txt. The tests that read a level's
# lines, repeat its hashes or match its golden frames share this one run.
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
execute_process(COMMAND ${TARNOK} ${OPTIONS} --dump-frames ${DIR} --dump-every ${EVERY}
                OUTPUT_FILE ${DIR}/output.txt ERROR_FILE ${DIR}/output.txt RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(READ ${DIR}/output.txt output)
  message(FATAL_ERROR "tarnok ${OPTIONS} failed with ${rc}:\n${output}")
endif()
