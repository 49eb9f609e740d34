# The sample run's frame images: two identical runs write identical files, --dump-every
# thins them, and the chosen frames match the hashes in sample_frames.golden. When a change
# of picture is meant, regenerate that file with
#   TARNOK_UPDATE_GOLDEN=1 ctest --test-dir build-test -R tarnok_frame_images
set(out ${WORK}/frame-images)

file(REMOVE_RECURSE ${out})

function(run_tarnok dir)
  execute_process(COMMAND ${TARNOK} --input ${CMAKE_CURRENT_LIST_DIR}/answer_card_check.txt ${ARGN} --dump-frames ${dir} OUTPUT_VARIABLE stdout RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "tarnok ${ARGN} failed with ${rc}:\n${stdout}")
  endif()
  set(stdout "${stdout}" PARENT_SCOPE)
endfunction()

# Identical runs, through frames the sending thread draws, write identical files.
foreach(run a b)
  run_tarnok(${out}/${run} --frames 240 --dump-every 5)
endforeach()
file(GLOB files_a RELATIVE ${out}/a ${out}/a/*.png)
file(GLOB files_b RELATIVE ${out}/b ${out}/b/*.png)
if(NOT files_a STREQUAL files_b)
  message(FATAL_ERROR "the two runs wrote different files:\n${files_a}\n---\n${files_b}")
endif()
foreach(name ${files_a})
  file(SHA256 ${out}/a/${name} hash_a)
  file(SHA256 ${out}/b/${name} hash_b)
  if(NOT hash_a STREQUAL hash_b)
    message(FATAL_ERROR "${name} differs between two identical runs")
  endif()
  string(REGEX REPLACE "^frame_0*([0-9]+)\\.png$" "\\1" number "${name}")
  math(EXPR rest "${number} % 5")
  if(NOT rest EQUAL 0)
    message(FATAL_ERROR "${name} is not of a fifth retrace")
  endif()
endforeach()
list(LENGTH files_a count)
if(count LESS 45)
  message(FATAL_ERROR "expected a frame image every 5 retraces, found ${count}")
endif()

# Golden: the loading screen's pictures; the title card fading out over the room, the picture
# sliding in and the empty bar; the room through the crate scene's camera (crates and lens
# flares) with the picture on its shade; the crate falling with its trail behind the hero, the
# web line and the hero from afar, and the hero with its shadow, the web line and the sparks
# close up, the bar filling.
set(golden ${CMAKE_CURRENT_LIST_DIR}/sample_frames.golden)
set(chosen frame_000095.png frame_000125.png frame_000180.png frame_000225.png frame_000240.png frame_000300.png)
set(lines "")
foreach(name ${chosen})
  if(NOT EXISTS ${out}/a/${name})
    message(FATAL_ERROR "the run wrote no ${name}")
  endif()
  file(SHA256 ${out}/a/${name} hash)
  string(APPEND lines "${name} ${hash}\n")
endforeach()
if("$ENV{TARNOK_UPDATE_GOLDEN}" STREQUAL "1")
  file(WRITE ${golden} "${lines}")
else()
  file(READ ${golden} expected)
  if(NOT expected STREQUAL lines)
    message(FATAL_ERROR "the chosen frames differ from ${golden}:\n${lines}expected:\n${expected}")
  endif()
endif()
file(REMOVE_RECURSE ${out})
