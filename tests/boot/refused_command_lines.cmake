# Every command line that is neither host options nor a known command word is refused
# with the usage and exit status 2, before anything starts.
set(cases
  "--no-such-option|1"
  "--frames|ten"
  "--frames|-1"
  "--frame-time|2"
  "--frames"
  "levels"
  "stashcreate|only-one"
  "stashcreate|levels\\sample\\sample|levels\\sample\\sample"
  "--card|${NOT_A_DIRECTORY}"
  "--host|${NOT_A_DIRECTORY}"
  "--disc|${NOT_A_DIRECTORY}")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" arguments "${case}")
  execute_process(COMMAND ${TARNOK} ${arguments} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 2 OR NOT err MATCHES "usage: tarnok" OR out MATCHES "started")
    message(FATAL_ERROR "tarnok ${arguments}: expected refusal with the usage, got ${rc}:\n${out}\n${err}")
  endif()
endforeach()
