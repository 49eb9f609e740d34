# A level's run on its own disc: DISC with the input file INPUT (for at most FRAMES frames,
# when given), every EVERY-th retrace dumped into WORK; the frames named in CHOSEN (retrace
# numbers) must match the hashes in GOLDEN. When a change of picture is meant, regenerate that file with
#   TARNOK_UPDATE_GOLDEN=1 ctest --test-dir build-test -R NAME_OF_THE_TEST
set(out ${WORK}/level-frames-${NAME})
file(REMOVE_RECURSE ${out})
set(frame_limit "")
if(FRAMES)
  set(frame_limit --frames ${FRAMES})
endif()
execute_process(COMMAND ${TARNOK} --disc ${DISC} --input ${INPUT} ${frame_limit} --dump-frames ${out} --dump-every ${EVERY}
                OUTPUT_VARIABLE stdout RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "tarnok --disc ${DISC} failed with ${rc}:\n${stdout}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/golden_frames.cmake)
set(names "")
foreach(retrace ${CHOSEN})
  string(LENGTH "${retrace}" digits)
  math(EXPR pad "6 - ${digits}")
  string(REPEAT "0" ${pad} zeros)
  list(APPEND names frame_${zeros}${retrace}.png)
endforeach()
match_golden_frames(${out} ${GOLDEN} ${names})
file(REMOVE_RECURSE ${out})
