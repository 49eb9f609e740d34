# The start-up memory-card check on the sample disc: with a damaged save file in slot A it
# shows the damaged file's lines first, A erases it, and the level then runs; with a card
# that is no card image it shows the broken card's texts from the disc's language table,
# never the keys it looks them up by.
set(input ${WORK}/card_check_input.txt)

# Runs the level with the card in CARD_DIR, pressing BUTTON at retrace AT.
function(run_with_card card_dir button at frames)
  math(EXPR up "${at} + 6")
  file(WRITE ${input} "0 0 - 0 0 0 0 0 0\n${at} 0 ${button} 0 0 0 0 0 0\n${up} 0 - 0 0 0 0 0 0\n")
  execute_process(COMMAND ${TARNOK} --card ${card_dir} --input ${input} --frames ${frames} OUTPUT_VARIABLE out
                  ERROR_VARIABLE err RESULT_VARIABLE rc)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

set(card ${WORK}/card_check)
file(REMOVE_RECURSE ${card})
execute_process(COMMAND ${WRITER} ${card} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the card image could not be written")
endif()
run_with_card(${card} A 60 200)
if(NOT out MATCHES "dialog shown:\ntarnok:   \\| The save file is damaged\ntarnok:   \\| on the Memory Card in Slot A.\ntarnok:   \\| It will be erased.\ntarnok:   \\| # OK\n")
  message(FATAL_ERROR "the damaged file's lines are missing:\n${out}")
endif()
if(NOT out MATCHES "dialog answered: erase the damaged save file\n.*level was running")
  message(FATAL_ERROR "the answer or the level is missing:\n${out}")
endif()
# The check's trace lines are debug text, not the run's report.
if(out MATCHES "do_memory_card_check" OR NOT err MATCHES "\\[do_memory_card_check:in\\].*\\[do_memory_card_check:out\\]")
  message(FATAL_ERROR "the check's trace lines are not on the debug output alone:\n${out}\n${err}")
endif()
if(NOT err MATCHES "tarnokvg.sav on unit 0: the checksum does not match")
  message(FATAL_ERROR "the damaged file was not reported:\n${err}")
endif()

set(broken ${WORK}/broken_card)
file(REMOVE_RECURSE ${broken})
file(WRITE ${broken}/card.img "not a card image")
run_with_card(${broken} B 30 80)
if(NOT out MATCHES "dialog shown:\ntarnok:   \\| The Memory Card in Slot A is broken.\ntarnok:   \\| It needs to be formatted.\n")
  message(FATAL_ERROR "the broken card's lines are missing:\n${out}")
endif()
if(out MATCHES "\\|[^\n]*\\$[A-Za-z]" OR NOT out MATCHES "\\| % Format\n")
  message(FATAL_ERROR "a dialog shows a text key:\n${out}")
endif()
file(REMOVE_RECURSE ${broken})

# A freshly formatted card holds no save file: that is a new card, nothing to warn about.
set(blank ${WORK}/blank_card)
file(REMOVE_RECURSE ${blank})
execute_process(COMMAND ${WRITER} ${blank} blank RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the blank card image could not be written")
endif()
execute_process(COMMAND ${TARNOK} --card ${blank} --frames 60 OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out MATCHES "level was running; 0 errors, 0 warnings reported" OR err MATCHES "tarnokvg.sav")
  message(FATAL_ERROR "a blank card should be no fault, got ${rc}:\n${out}\n${err}")
endif()
file(REMOVE_RECURSE ${blank})
