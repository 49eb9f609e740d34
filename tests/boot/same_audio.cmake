# Runs the game on the disc DISC twice writing its mix; the two WAV files must be the same byte for byte,
# last as long as the run, and the summaries must count playing voices.
file(MAKE_DIRECTORY ${OUT_DIR})
foreach(run 1 2)
  set(wav${run} ${OUT_DIR}/sample_mix_${run}.wav)
  execute_process(COMMAND ${TARNOK} --disc ${DISC} --frames 180 --input ${CMAKE_CURRENT_LIST_DIR}/answer_card_check.txt --audio-out ${wav${run}}
                  OUTPUT_VARIABLE out${run} RESULT_VARIABLE rc${run})
  if(NOT rc${run} EQUAL 0)
    message(FATAL_ERROR "run ${run} failed with ${rc${run}}:\n${out${run}}")
  endif()
endforeach()
file(SHA256 ${wav1} sum1)
file(SHA256 ${wav2} sum2)
if(NOT sum1 STREQUAL sum2)
  message(FATAL_ERROR "the two runs wrote different mixes")
endif()
file(SIZE ${wav1} bytes)
# Three seconds at 32 kHz, 4 bytes a sample, and the 44-byte header, and the retraces of
# the start-up and the level load (the video set-up, the first flips, the display resets)
# and of the start-up card check (answered after a third of a second, then its second's
# stay), and the loading screen's frame at each load step: at most two seconds more.
if(bytes LESS 384044 OR bytes GREATER 640044)
  message(FATAL_ERROR "a mix of ${bytes} bytes does not last the run's three seconds")
endif()
if(NOT out1 MATCHES "voices [1-9]")
  message(FATAL_ERROR "no voice was playing:\n${out1}")
endif()
