# Every command line that is neither host options nor a known command word is refused
# with the usage and exit status 2, before anything starts; so is a memory card whose
# image is a directory. An input file that is a directory stops the run with status 1.
set(card ${WORK}/refused_card)
file(REMOVE_RECURSE ${card})
file(MAKE_DIRECTORY ${card}/card.img)
set(cases
  "--no-such-option|1"
  "--frames|ten"
  "--frames|-1"
  "--frame-time|2"
  "--frame-time|1e-10"
  "--frame-time|0.0009"
  "--help|extra"
  "--frames|60|--help"
  "--frames"
  "levels"
  "stashcreate|only-one"
  "stashcreate|levels\\sample\\sample|levels\\sample\\sample"
  "--card|${NOT_A_DIRECTORY}"
  "--host|${NOT_A_DIRECTORY}"
  "--disc|${NOT_A_DIRECTORY}"
  "--card|${card}")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" arguments "${case}")
  execute_process(COMMAND ${TARNOK} ${arguments} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 2 OR NOT err MATCHES "usage: tarnok" OR out MATCHES "started")
    message(FATAL_ERROR "tarnok ${arguments}: expected refusal with the usage, got ${rc}:\n${out}\n${err}")
  endif()
endforeach()

execute_process(COMMAND ${TARNOK} --card ${card} ERROR_VARIABLE err)
if(NOT err MATCHES "card.img: not a regular file")
  message(FATAL_ERROR "the card image should be named:\n${err}")
endif()
execute_process(COMMAND ${TARNOK} --input ${card} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 1 OR NOT err MATCHES "refused_card: a directory, not a file" OR out MATCHES "started")
  message(FATAL_ERROR "--input with a directory: expected exit status 1 naming it, got ${rc}:\n${out}\n${err}")
endif()
