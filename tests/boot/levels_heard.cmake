# The recorded runs RUNS (names of recorded_runs, ";"-separated, in RECORDED_RUNS) are heard
# all along: from the level's first whole second on, every summary counts a voice playing.
foreach(run ${RUNS})
  file(READ ${RECORDED_RUNS}/${run}/output.txt out)
  string(REGEX MATCHALL "level time [0-9.]+ s  entities [0-9]+  script threads [0-9]+  voices [0-9]+" summaries "${out}")
  if(NOT summaries)
    message(FATAL_ERROR "the ${run} run printed no summary")
  endif()
  foreach(summary ${summaries})
    if(summary MATCHES "voices 0$")
      message(FATAL_ERROR "the ${run} level falls silent: ${summary}")
    endif()
  endforeach()
endforeach()
