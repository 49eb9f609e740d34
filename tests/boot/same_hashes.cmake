# Runs the game twice on the same disc with the same options (and input file, when INPUT
# names one); the summaries, world and interface hashes, must agree line for line, and the
# world must change while the level runs.
# Without one, a pad answers the start-up card check.
set(input_option --input ${CMAKE_CURRENT_LIST_DIR}/answer_card_check.txt)
if(INPUT)
  set(input_option --input ${INPUT})
endif()
foreach(run 1 2)
  execute_process(COMMAND ${TARNOK} --frames 300 --frame-time 0.02 ${input_option}
                  OUTPUT_VARIABLE out${run} RESULT_VARIABLE rc${run})
  if(NOT rc${run} EQUAL 0)
    message(FATAL_ERROR "run ${run} failed with ${rc${run}}:\n${out${run}}")
  endif()
endforeach()
string(REGEX MATCHALL "world [0-9a-f]+  interface [0-9a-f]+" hashes1 "${out1}")
string(REGEX MATCHALL "world [0-9a-f]+  interface [0-9a-f]+" hashes2 "${out2}")
list(LENGTH hashes1 count)
if(count LESS 6)
  message(FATAL_ERROR "expected a summary per second of level time:\n${out1}")
endif()
if(NOT hashes1 STREQUAL hashes2)
  message(FATAL_ERROR "the two runs differ:\n${out1}\n---\n${out2}")
endif()
list(REMOVE_DUPLICATES hashes1)
list(LENGTH hashes1 distinct)
if(NOT distinct EQUAL count)
  message(FATAL_ERROR "the world did not change from one second to the next:\n${out1}")
endif()
