# Runs the game twice on the same disc with the same options (and input file, when INPUT
# names one), the second time dumping a frame a second into WORK: the summaries, world and
# interface hashes and lights alike, must agree line for line, whether pixels are filled or
# not, and the world must change while the level runs. With RECORDED (the output of a run
# recorded with its frames dumped, see record_run.cmake) the game runs once, without dumping,
# against that.
# Without one, a pad answers the start-up card check. DISC, when given, names the disc;
# FRAMES, when given, runs that many frames at the default frame time instead of 300 short ones
# (with RECORDED, instead of the default length).
set(input_option --input ${CMAKE_CURRENT_LIST_DIR}/answer_card_check.txt)
if(INPUT)
  set(input_option --input ${INPUT})
endif()
if(DISC)
  list(APPEND input_option --disc ${DISC})
endif()
set(frame_options --frames 300 --frame-time 0.02)
if(RECORDED)
  set(frame_options "")
endif()
if(FRAMES)
  set(frame_options --frames ${FRAMES})
endif()
set(dump_1 "")
set(dump_2 --dump-frames ${WORK}/same-hashes-frames --dump-every 50)
file(REMOVE_RECURSE ${WORK}/same-hashes-frames)
set(runs 1 2)
if(RECORDED)
  file(READ ${RECORDED} out2)
  set(runs 1)
endif()
foreach(run ${runs})
  execute_process(COMMAND ${TARNOK} ${frame_options} ${input_option} ${dump_${run}}
                  OUTPUT_VARIABLE out${run} ERROR_VARIABLE out${run} RESULT_VARIABLE rc${run})
  if(NOT rc${run} EQUAL 0)
    message(FATAL_ERROR "run ${run} failed with ${rc${run}}:\n${out${run}}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK}/same-hashes-frames)
string(REGEX MATCHALL "world [0-9a-f]+  interface [0-9a-f]+|lights:[^\n]*" lines1 "${out1}")
string(REGEX MATCHALL "world [0-9a-f]+  interface [0-9a-f]+|lights:[^\n]*" lines2 "${out2}")
if(NOT lines1 STREQUAL lines2)
  message(FATAL_ERROR "the two runs differ:\n${out1}\n---\n${out2}")
endif()
string(REGEX MATCHALL "world [0-9a-f]+  interface [0-9a-f]+" hashes1 "${out1}")
list(LENGTH hashes1 count)
if(count LESS 6)
  message(FATAL_ERROR "expected a summary per second of level time:\n${out1}")
endif()
list(REMOVE_DUPLICATES hashes1)
list(LENGTH hashes1 distinct)
if(NOT distinct EQUAL count)
  message(FATAL_ERROR "the world did not change from one second to the next:\n${out1}")
endif()
