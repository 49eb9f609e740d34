# Adds every source of the calling folder (and its named subfolders) to the engine library.
function(tarnok_engine_folder)
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(sub ${ARGN})
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  target_sources(tarnok_engine PRIVATE ${sources})
endfunction()

# One GoogleTest binary per engine folder, from every source of the calling test folder.
function(tarnok_test_folder name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE tarnok_engine tarnok_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  tarnok_suite_tests(test_${name} "TARNOK_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")
endfunction()

# Registers, when CTest runs, one test per GoogleTest suite of `target`, run with `environment`.
function(tarnok_suite_tests target environment)
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  file(GENERATE OUTPUT "${script}" CONTENT
    "set(EXE \"$<TARGET_FILE:${target}>\")\nset(TARGET ${target})\nset(ENVIRONMENT \"${environment}\")\ninclude(\"${CMAKE_SOURCE_DIR}/cmake/add_suite_tests.cmake\")\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()
