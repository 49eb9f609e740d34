# The level archive's round trip: "stashcreate" records the sample level from loose files
# and packs it (BUILD_STASHES) on a development host that holds a copy of the disc; a disc
# that then holds the archives in place of the level's loose files and runs from them
# (RUN_FROM_STASHES) must play the level with the same whole-second summaries as the
# loose files do.
set(work ${WORK}/archive_round_trip)
file(REMOVE_RECURSE ${work})

function(disc_copy name flag value)
  file(COPY ${SAMPLE_DISC}/ DESTINATION ${work}/${name})
  file(READ ${work}/${name}/GAME.INI ini)
  string(REGEX REPLACE "\n${flag} = [01]" "" ini "${ini}")
  string(REPLACE "[flags]" "[flags]\n${flag} = ${value}" ini "${ini}")
  file(WRITE ${work}/${name}/GAME.INI "${ini}")
endfunction()

# Runs the game, which must end cleanly, and leaves its whole-second summaries in `var`.
function(run var)
  execute_process(COMMAND ${TARNOK} ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "0 errors, 0 warnings reported")
    message(FATAL_ERROR "tarnok ${ARGN} failed with ${rc}:\n${out}\n${err}")
  endif()
  string(REGEX MATCHALL "frame [0-9]+  level time [0-9]+\\.000 s [^\n]* world [0-9a-f]+" lines "${out}")
  set(${var} "${lines}" PARENT_SCOPE)
  set(${var}_err "${err}" PARENT_SCOPE)
endfunction()

# Record and pack.
disc_copy(record BUILD_STASHES 1)
file(COPY ${SAMPLE_DISC}/ DESTINATION ${work}/host)
run(recorded --disc ${work}/record --host ${work}/host stashcreate levels\\sample\\sample levels\\sample\\sample)
foreach(built levels/sample/sample.gcs levels/sample/sample.gcfmc heroes/aux_gc.txt)
  if(NOT EXISTS ${work}/host/${built})
    message(FATAL_ERROR "stashcreate did not write ${built} on the host")
  endif()
endforeach()

# The playing disc: the archives in, and every file the lists name out.
disc_copy(play RUN_FROM_STASHES 1)
file(GLOB_RECURSE archives RELATIVE ${work}/host ${work}/host/*.gcs)
foreach(archive ${archives} heroes/aux_gc.txt)
  configure_file(${work}/host/${archive} ${work}/play/${archive} COPYONLY)
endforeach()
# The lists name files as the game asked for them; the disc ignores case, so they are found
# by their names in lower case.
file(GLOB_RECURSE play_files RELATIVE ${work}/play ${work}/play/*)
foreach(f ${play_files})
  string(TOLOWER "${f}" key)
  string(MAKE_C_IDENTIFIER "${key}" key)
  set(on_disc_${key} "${f}")
endforeach()
file(GLOB_RECURSE lists ${work}/host/*.gcfmc)
set(packed 0)
foreach(list ${lists})
  file(STRINGS ${list} lines REGEX "^[0-9]+,")
  foreach(line ${lines})
    string(REGEX REPLACE "^[0-9]+,[^,]*,([^\r]*)\r?$" "\\1" path "${line}")
    string(REPLACE "\\" "/" path "${path}")
    # Font metrics stay: a dialog that only the playing run shows reads its fonts from the
    # disc, outside the archives recorded without it.
    if(path MATCHES "\\.fon$")
      continue()
    endif()
    string(TOLOWER "${path}" key)
    string(MAKE_C_IDENTIFIER "${key}" key)
    if(DEFINED on_disc_${key})
      file(REMOVE ${work}/play/${on_disc_${key}})
    endif()
    math(EXPR packed "${packed} + 1")
  endforeach()
endforeach()
# The hero's own files come from his auxiliary archive.
foreach(hero_file characters/tarnok/tarnok.ent characters/tarnok/tarnok.ai characters/tarnok/tarnok.cmb)
  if(EXISTS ${work}/play/${hero_file})
    message(FATAL_ERROR "${hero_file} was left on the playing disc: the hero's list does not name it")
  endif()
endforeach()
if(NOT EXISTS ${work}/play/heroes/tarnok.gcs)
  message(FATAL_ERROR "stashcreate wrote no auxiliary archive for the hero")
endif()
if(packed LESS 40 OR EXISTS ${work}/play/levels/sample/sample.scn)
  message(FATAL_ERROR "the lists name only ${packed} files:\n${lists}")
endif()

set(answer --input ${CMAKE_CURRENT_LIST_DIR}/answer_card_check.txt --frames 180)
run(loose --disc ${SAMPLE_DISC} ${answer})
run(archived --disc ${work}/play ${answer})
if(NOT archived_err MATCHES "Loading from stash file levels.sample.sample.gcs")
  message(FATAL_ERROR "the level was not read from its archive:\n${archived_err}")
endif()
list(LENGTH loose count)
if(count LESS 2 OR NOT loose STREQUAL archived)
  message(FATAL_ERROR "the level from its archive differs from the loose files:\n${loose}\n---\n${archived}")
endif()
