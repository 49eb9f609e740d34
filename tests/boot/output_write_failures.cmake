# Output the run was asked to write and could not is reported and fails the run: a mix file
# on a full device, and frame images whose files cannot be made.
set(input --input ${CMAKE_CURRENT_LIST_DIR}/answer_card_check.txt --frames 30)
execute_process(COMMAND ${TARNOK} ${input} --audio-out /dev/full OUTPUT_VARIABLE out ERROR_VARIABLE err
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 1 OR NOT err MATCHES "the mix could not be written whole to '/dev/full'" OR
   NOT out MATCHES "level was running; 1 error, 0 warnings reported")
  message(FATAL_ERROR "--audio-out /dev/full: expected status 1 naming the file, got ${rc}:\n${out}\n${err}")
endif()

# A folder in the place of every frame image the run would write.
set(frames ${WORK}/unwritable_frames)
file(REMOVE_RECURSE ${frames})
foreach(n RANGE 0 200)
  string(LENGTH "${n}" digits)
  math(EXPR zeros "6 - ${digits}")
  string(REPEAT "0" ${zeros} padding)
  file(MAKE_DIRECTORY ${frames}/frame_${padding}${n}.png)
endforeach()
execute_process(COMMAND ${TARNOK} ${input} --dump-frames ${frames} OUTPUT_VARIABLE out ERROR_VARIABLE err
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 1 OR NOT err MATCHES "could not write the frame image [^\n]*frame_[0-9]+.png" OR
   NOT out MATCHES "level was running; 1 error, 0 warnings reported")
  message(FATAL_ERROR "--dump-frames into a folder that takes no file: expected status 1 naming it, got ${rc}:\n${out}\n${err}")
endif()
file(REMOVE_RECURSE ${frames})
