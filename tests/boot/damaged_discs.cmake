# Runs the game on the sample disc and on damaged copies of it. The good disc runs with
# no error and no warning and exits 0; each damage is reported, counted in the end line
# and makes the exit status 1.
set(work ${WORK_DIR}/damaged_discs)

function(run_disc name disc)
  execute_process(COMMAND ${TARNOK} --disc ${disc} --frames 60
                  --input ${CMAKE_CURRENT_LIST_DIR}/answer_card_check.txt OUTPUT_VARIABLE out ERROR_VARIABLE err
                  RESULT_VARIABLE rc)
  set(${name}_rc ${rc} PARENT_SCOPE)
  set(${name}_out "${out}" PARENT_SCOPE)
  set(${name}_err "${err}" PARENT_SCOPE)
endfunction()

function(copy_disc name)
  file(REMOVE_RECURSE ${work}/${name})
  file(COPY ${SAMPLE_DISC}/ DESTINATION ${work}/${name})
endfunction()

# The good disc.
run_disc(good ${SAMPLE_DISC})
if(NOT good_rc EQUAL 0 OR NOT good_out MATCHES "level was running; 0 errors, 0 warnings reported; shut down cleanly")
  message(FATAL_ERROR "the sample disc should run clean, got ${good_rc}:\n${good_out}\n${good_err}")
endif()

# No scene file.
copy_disc(no_scene)
file(REMOVE ${work}/no_scene/levels/sample/sample.scn)
# A terrain cut off in the middle of its partition tree.
copy_disc(cut_terrain)
file(READ ${work}/cut_terrain/levels/sample/sample.terx terrain)
string(FIND "${terrain}" "bsp_tree" tree_at)
math(EXPR cut "${tree_at} + 40")
string(SUBSTRING "${terrain}" 0 ${cut} terrain)
file(WRITE ${work}/cut_terrain/levels/sample/sample.terx "${terrain}")
# A compiled script whose code image is cut short: the loader refuses its functions.
copy_disc(refused_script)
execute_process(COMMAND truncate -s 8 ${work}/refused_script/levels/sample/sample.sxb)

set(no_scene_report "Couldn't open \"levels.sample.sample.scn\"")
set(cut_terrain_report "levels.sample.sample.terx: the file ends early, in its partition tree")
set(refused_script_report "levels.sample.sample.sx: script object _sample, function _sample\\(\\): code range")
foreach(name no_scene cut_terrain refused_script)
  set(reported "${${name}_report}")
  run_disc(${name} ${work}/${name})
  if(NOT ${name}_rc EQUAL 1)
    message(FATAL_ERROR "${name}: expected exit status 1, got ${${name}_rc}:\n${${name}_out}\n${${name}_err}")
  endif()
  if(NOT ${name}_out MATCHES "tarnok: end after [0-9]+ frames [^\n]*; [1-9][0-9]* errors?, [0-9]+ warnings? reported; shut down cleanly")
    message(FATAL_ERROR "${name}: the end line should count the errors:\n${${name}_out}")
  endif()
  if(NOT ${name}_err MATCHES "${reported}")
    message(FATAL_ERROR "${name}: expected a report naming '${reported}':\n${${name}_err}")
  endif()
endforeach()
