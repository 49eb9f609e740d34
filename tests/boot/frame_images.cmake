# The sample run's frame images (DISC is the sample level's): --dump-every thins them, two runs thinned differently
# write identical files for the retraces both keep while the level runs (a run fills the
# pixels of the frames it dumps alone), and the chosen frames match the hashes in
# sample_frames.golden. When a change of picture is meant, regenerate that file with
#   TARNOK_UPDATE_GOLDEN=1 ctest --test-dir build-test -R tarnok_frame_images
include(${CMAKE_CURRENT_LIST_DIR}/golden_frames.cmake)
set(out ${WORK}/frame-images)

file(REMOVE_RECURSE ${out})

function(run_tarnok dir)
  execute_process(COMMAND ${TARNOK} --disc ${DISC} --input ${CMAKE_CURRENT_LIST_DIR}/menu_input.txt ${ARGN} --dump-frames ${dir} OUTPUT_VARIABLE stdout RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "tarnok ${ARGN} failed with ${rc}:\n${stdout}")
  endif()
  set(stdout "${stdout}" PARENT_SCOPE)
endfunction()

# Runs through frames the sending thread draws, one keeping every fifth retrace and one
# every third: each keeps what it was asked to, and both write the same file for a
# fifteenth retrace once the level runs a frame a retrace. (Before, while the level and
# then its scene animation load, the game sends no frame for a while, and a dump then shows
# the last frame filled, which depends on the thinning.)
set(every_a 5)
set(every_b 3)
foreach(run a b)
  run_tarnok(${out}/${run} --frames 330 --dump-every ${every_${run}})
  file(GLOB files_${run} RELATIVE ${out}/${run} ${out}/${run}/*.png)
  foreach(name ${files_${run}})
    string(REGEX REPLACE "^frame_0*([0-9]+)\\.png$" "\\1" number "${name}")
    math(EXPR rest "${number} % ${every_${run}}")
    if(NOT rest EQUAL 0)
      message(FATAL_ERROR "${name} is not of a retrace that run ${run} keeps")
    endif()
  endforeach()
endforeach()
set(shared 0)
foreach(name ${files_a})
  string(REGEX REPLACE "^frame_0*([0-9]+)\\.png$" "\\1" number "${name}")
  math(EXPR rest "${number} % 15")
  if(NOT rest EQUAL 0 OR number LESS 135)
    continue()
  endif()
  if(NOT EXISTS ${out}/b/${name})
    message(FATAL_ERROR "run b wrote no ${name}")
  endif()
  file(SHA256 ${out}/a/${name} hash_a)
  file(SHA256 ${out}/b/${name} hash_b)
  if(NOT hash_a STREQUAL hash_b)
    message(FATAL_ERROR "${name} differs between the two runs")
  endif()
  math(EXPR shared "${shared} + 1")
endforeach()
list(LENGTH files_a count)
if(count LESS 45 OR shared LESS 10)
  message(FATAL_ERROR "expected a frame image every 5 retraces and 15 shared, found ${count} and ${shared}")
endif()

# Golden: the loading screen's pictures; the title card fading out over the room, the picture
# sliding in and the empty bar; the room through the crate scene's camera (crates and lens
# flares) with the picture on its shade; the gate's menu as the first visit opens it, over
# the gate's subtitle (its ring on its first item, the grid's first letter highlighted, the
# crate's model turning); the menu worked (the ring on its second item, the grid on "B"
# with "CA" typed); and the reconnect message with its spinning logo while the pad is out.
# From the room's first frame on the HUD stands over the level: the hero's pulsing health
# bar at the top left, the altimeter and the compass at the right with the crate's enemy bar
# beside them, the timer counting down at the top, and from 180 on the new-power notice;
# the web line between the barrel and the lever, and at the bottom right the script's entity
# widget turning a token.
set(golden ${CMAKE_CURRENT_LIST_DIR}/sample_frames.golden)
set(chosen frame_000095.png frame_000125.png frame_000180.png frame_000240.png frame_000340.png frame_000450.png)
match_golden_frames(${out}/a ${golden} ${chosen})
file(REMOVE_RECURSE ${out})
