# Records the sample level as a demo from a scripted input file, plays the recording back
# from a copy of the disc with a pad that presses nothing in the level, and compares the
# whole-second summaries: the playback must repeat the recording's, and a recording made
# with other input must differ, so the recorded input is what reaches the world.
# Playback stops short of the recording's end: a finished demo asks for the menu level,
# which the sample disc does not have.
set(record_frames 130)
set(playback_frames 100)

function(disc_copy name key)
  set(dir ${WORK}/${name})
  file(REMOVE_RECURSE ${dir})
  file(COPY ${SAMPLE_DISC}/ DESTINATION ${dir})
  file(READ ${dir}/GAME.INI ini)
  string(REPLACE "[ints]" "[ints]\n${key} = 1" ini "${ini}")
  file(WRITE ${dir}/GAME.INI "${ini}")
endfunction()

# Runs the game and leaves its whole-second summary lines in `var`.
function(run var)
  execute_process(COMMAND ${TARNOK} ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "0 errors, 0 warnings reported")
    message(FATAL_ERROR "tarnok ${ARGN} failed with ${rc}:\n${out}\n${err}")
  endif()
  string(REGEX MATCHALL "frame [0-9]+  level time [0-9]+\\.000 s [^\n]* world [0-9a-f]+" lines "${out}")
  set(${var} "${lines}" PARENT_SCOPE)
endfunction()

function(record name input var)
  disc_copy(${name}_disc RECORD_DEMO)
  set(host ${WORK}/${name}_host)
  file(REMOVE_RECURSE ${host})
  file(MAKE_DIRECTORY ${host})
  run(lines --disc ${WORK}/${name}_disc --host ${host} --input ${input} --frames ${record_frames})
  if(NOT EXISTS ${host}/DEMO/sample1.dem)
    message(FATAL_ERROR "the recording with ${input} was not written to ${host}/DEMO")
  endif()
  set(${var} "${lines}" PARENT_SCOPE)
endfunction()

record(demo_record ${CMAKE_CURRENT_LIST_DIR}/demo_input.txt recorded)
disc_copy(demo_playback_disc PLAYBACK_DEMO)
file(COPY ${WORK}/demo_record_host/DEMO/sample1.dem DESTINATION ${WORK}/demo_playback_disc/DEMO)
run(played --disc ${WORK}/demo_playback_disc --input ${CMAKE_CURRENT_LIST_DIR}/answer_card_check.txt
    --frames ${playback_frames})
record(demo_other ${CMAKE_CURRENT_LIST_DIR}/demo_other_input.txt other)

list(LENGTH played count)
if(count LESS 4)
  message(FATAL_ERROR "expected a summary per second of the played-back level:\n${played}")
endif()
list(SUBLIST recorded 0 ${count} recorded_part)
list(SUBLIST other 0 ${count} other_part)
if(NOT played STREQUAL recorded_part)
  message(FATAL_ERROR "the playback differs from the recording:\n${recorded}\n---\n${played}")
endif()
if(other_part STREQUAL recorded_part)
  message(FATAL_ERROR "other input gave the same world:\n${other}")
endif()
