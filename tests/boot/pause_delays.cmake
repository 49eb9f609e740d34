# START pauses the game on the disc DISC and resumes it at each delay of pause_delays.txt:
# headless, and with WINDOW in a window under the desktop library's dummy drivers. Each
# press resumes the game for good, the run ends clean, and the frames dumped in each pause
# (PAUSED_FRAMES) show the level held under the pause menu, not a black screen (FRAME_LIT
# checks them); the window run prints the headless run's world hashes.
set(input ${CMAKE_CURRENT_LIST_DIR}/pause_delays.txt)
set(paused_frames frame_000180.png frame_000310.png frame_000480.png)
file(REMOVE_RECURSE ${WORK})

function(play how)
  set(dir ${WORK}/${how})
  set(program ${TARNOK})
  if(how STREQUAL "window")
    set(program ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ${TARNOK} --window)
  endif()
  execute_process(COMMAND ${program} --disc ${DISC} --input ${input} --frames 230 --dump-frames ${dir} --dump-every 10
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  set(shown "exit status ${rc}:\n${out}\n${err}")
  if(NOT rc EQUAL 0 OR NOT out MATCHES "end after 230 frames \\(frame limit reached\\); level was running; 0 errors, 0 warnings")
    message(FATAL_ERROR "the ${how} run should end clean after 230 frames, got ${shown}")
  endif()
  string(REGEX MATCHALL "game (paused|resumed)" changes "${out}")
  if(NOT changes STREQUAL "game paused;game resumed;game paused;game resumed;game paused;game resumed")
    message(FATAL_ERROR "the ${how} run should pause and resume three times, got ${changes}:\n${out}")
  endif()
  foreach(name ${paused_frames})
    execute_process(COMMAND ${FRAME_LIT} ${dir}/${name} OUTPUT_VARIABLE lit ERROR_VARIABLE lit RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "the ${how} run's paused ${name} is not the level held under the menu: ${lit}")
    endif()
  endforeach()
  string(REGEX MATCHALL "world [0-9a-f]+" hashes "${out}")
  set(hashes_${how} "${hashes}" PARENT_SCOPE)
endfunction()

play(headless)
if(WINDOW)
  play(window)
  if(NOT hashes_window STREQUAL hashes_headless)
    message(FATAL_ERROR "the window run's world hashes are not the headless run's:\n${hashes_window}\n---\n${hashes_headless}")
  endif()
endif()
file(REMOVE_RECURSE ${WORK})
