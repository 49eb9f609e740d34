# Run by CTest: registers one test per GoogleTest suite of EXE, which runs the suite's cases
# in one process. A process per case spent most of the suite's time starting the sanitized
# binary. A binary that cannot list its tests becomes one failing test that shows why.
execute_process(COMMAND "${EXE}" --gtest_list_tests OUTPUT_VARIABLE listing ERROR_VARIABLE listing_errors
                RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  add_test("${TARGET}_lists_its_tests" "${EXE}" --gtest_list_tests)
  return()
endif()
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #]+)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    add_test("${suite}" "${EXE}" "--gtest_filter=${suite}.*")
    set_tests_properties("${suite}" PROPERTIES ENVIRONMENT "${ENVIRONMENT}" TIMEOUT 600)
  endif()
endforeach()
