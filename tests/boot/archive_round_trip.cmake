cmake_minimum_required(VERSION 3.25)
# The level archive's round trip, played whole: "stashcreate" records the level NAME of DISC
# from loose files under its input INPUT and packs it (BUILD_STASHES) on a development host
# that holds a copy of the disc; that copy, with the archives it now holds and running from
# them (RUN_FROM_STASHES), must then play the whole run of the level line for line as the
# loose files did in the run recorded in RECORDED (see record_run.cmake). FRAMES, when given,
# is the run's frame limit. The level's file lists are left in WORK/level_files/NAME.
set(work ${WORK}/archive_round_trip/${NAME})
file(REMOVE_RECURSE ${work})

# Sets the developer flag in the GAME.INI of the disc at `dir`.
function(set_flag dir flag)
  file(READ ${dir}/GAME.INI ini)
  string(REGEX REPLACE "\n${flag} = [01]" "" ini "${ini}")
  string(REPLACE "[flags]" "[flags]\n${flag} = 1" ini "${ini}")
  file(WRITE ${dir}/GAME.INI "${ini}")
endfunction()

# The lines the game printed itself, but for the one naming the disc.
function(game_lines var text)
  # Held as list items, so a semicolon of a line is written another way.
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REGEX MATCHALL "tarnok: [^\n]*" lines "${text}")
  list(FILTER lines EXCLUDE REGEX "^tarnok: disc ")
  set(${var} "${lines}" PARENT_SCOPE)
endfunction()

set(frame_limit "")
if(FRAMES)
  set(frame_limit --frames ${FRAMES})
endif()
set(scene "levels\\${NAME}\\${NAME}")

# Record and pack.
file(COPY ${DISC}/ DESTINATION ${work}/record)
set_flag(${work}/record BUILD_STASHES)
file(COPY ${DISC}/ DESTINATION ${work}/host)
execute_process(COMMAND ${TARNOK} --disc ${work}/record --host ${work}/host --input ${INPUT} stashcreate ${scene} ${scene}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
# A level that warns by design (retired goals) warns while it is recorded too: errors fail it.
if(NOT rc EQUAL 0 OR NOT out MATCHES "scene recorded.*0 errors, [0-9]+ warnings? reported")
  message(FATAL_ERROR "stashcreate ${scene} failed with ${rc}:\n${out}\n${err}")
endif()
foreach(built levels/${NAME}/${NAME}.gcs levels/${NAME}/${NAME}.gcfmc heroes/aux_gc.txt)
  if(NOT EXISTS ${work}/host/${built})
    message(FATAL_ERROR "stashcreate did not write ${built} on the host")
  endif()
endforeach()
# The lists are kept for the damaged-disc cases of the level: they name what it reads.
set(kept ${WORK}/level_files/${NAME})
file(REMOVE_RECURSE ${kept})
file(GLOB_RECURSE lists RELATIVE ${work}/host ${work}/host/*.gcfmc)
foreach(list ${lists})
  configure_file(${work}/host/${list} ${kept}/${list} COPYONLY)
endforeach()

# The playing disc is the host's copy, the archives in and every file the lists name out. The
# lists name files as the game asked for them; the disc ignores case, so they are found by
# their names in lower case.
file(GLOB_RECURSE play_files RELATIVE ${work}/host ${work}/host/*)
foreach(f ${play_files})
  string(TOLOWER "${f}" key)
  string(MAKE_C_IDENTIFIER "${key}" key)
  set(on_disc_${key} "${f}")
endforeach()
# Fonts stay, their metrics and their textures: a dialog that only the playing run shows
# reads its fonts from the disc, outside the archives recorded without it.
set(fonts)
foreach(list ${lists})
  file(STRINGS ${work}/host/${list} font_lines REGEX "\\.fon\r?$")
  foreach(line ${font_lines})
    string(REGEX REPLACE "^[0-9]+,[^,]*,([^\r]*)\r?$" "\\1" path "${line}")
    string(REPLACE "\\" "/" path "${path}")
    get_filename_component(font "${path}" NAME_WE)
    list(APPEND fonts "${font}")
  endforeach()
endforeach()
set(packed 0)
foreach(list ${lists})
  file(STRINGS ${work}/host/${list} lines REGEX "^[0-9]+,")
  foreach(line ${lines})
    string(REGEX REPLACE "^[0-9]+,[^,]*,([^\r]*)\r?$" "\\1" path "${line}")
    string(REPLACE "\\" "/" path "${path}")
    get_filename_component(stem "${path}" NAME_WE)
    # So do text files: a text widget may read its file straight from the disc.
    if(path MATCHES "\\.(fon|txt)$" OR (path MATCHES "\\.gct$" AND stem IN_LIST fonts))
      continue()
    endif()
    string(TOLOWER "${path}" key)
    string(MAKE_C_IDENTIFIER "${key}" key)
    if(DEFINED on_disc_${key})
      file(REMOVE ${work}/host/${on_disc_${key}})
    endif()
    math(EXPR packed "${packed} + 1")
  endforeach()
endforeach()
# Each hero's own files come from his auxiliary archive, which heroes/aux_gc.txt names.
file(STRINGS ${work}/host/heroes/aux_gc.txt heroes REGEX "^[^,]+,[^,]+,")
if(NOT heroes)
  message(FATAL_ERROR "stashcreate named no hero's archive in heroes/aux_gc.txt")
endif()
foreach(hero_line ${heroes})
  string(REGEX REPLACE "^([^,]+),([^,]+),.*$" "\\1;\\2" hero_line "${hero_line}")
  list(GET hero_line 0 hero)
  list(GET hero_line 1 stash)
  if(NOT EXISTS ${work}/host/heroes/${stash}.gcs)
    message(FATAL_ERROR "stashcreate wrote no auxiliary archive heroes/${stash}.gcs for the hero ${hero}")
  endif()
  if(EXISTS ${work}/host/characters/${hero}/${hero}.ent)
    message(FATAL_ERROR "characters/${hero}/${hero}.ent was left on the playing disc: the hero's list does not name it")
  endif()
endforeach()
if(packed LESS 10 OR EXISTS ${work}/host/levels/${NAME}/${NAME}.scn)
  message(FATAL_ERROR "the lists name only ${packed} files:\n${lists}")
endif()

# Play the host's copy from its archives.
set_flag(${work}/host RUN_FROM_STASHES)
# Both streams in the order written, as the recorded run keeps them.
execute_process(COMMAND ${TARNOK} --disc ${work}/host --input ${INPUT} ${frame_limit}
                OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
# Its end line, with the counts of reports, is compared with the loose run's below.
if(NOT rc EQUAL 0 OR NOT out MATCHES "level was running")
  message(FATAL_ERROR "the level from its archive failed with ${rc}:\n${out}")
endif()
if(NOT out MATCHES "Loading from stash file levels.${NAME}.${NAME}.gcs")
  message(FATAL_ERROR "the level was not read from its archive:\n${out}")
endif()
game_lines(archived "${out}")
file(READ ${RECORDED} recorded_text)
game_lines(loose "${recorded_text}")
if(NOT loose STREQUAL archived)
  foreach(line ${loose})
    list(POP_FRONT archived other)
    if(NOT line STREQUAL other)
      message(FATAL_ERROR "the level from its archive differs from the loose files:\n${line}\n---\n${other}")
    endif()
  endforeach()
  message(FATAL_ERROR "the level from its archive printed more than the loose files: ${archived}")
endif()
if(NOT KEEP)
  file(REMOVE_RECURSE ${work})
endif()
