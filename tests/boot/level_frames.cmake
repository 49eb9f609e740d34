# The frames named in CHOSEN (retrace numbers) of a recorded run (DIR, see record_run.cmake)
# must match the hashes in GOLDEN. When a change of picture is meant, regenerate that file with
#   TARNOK_UPDATE_GOLDEN=1 ctest --test-dir build-test -R NAME_OF_THE_TEST
include(${CMAKE_CURRENT_LIST_DIR}/golden_frames.cmake)
set(names "")
foreach(retrace ${CHOSEN})
  string(LENGTH "${retrace}" digits)
  math(EXPR pad "6 - ${digits}")
  string(REPEAT "0" ${pad} zeros)
  list(APPEND names frame_${zeros}${retrace}.png)
endforeach()
match_golden_frames(${DIR} ${GOLDEN} ${names})
