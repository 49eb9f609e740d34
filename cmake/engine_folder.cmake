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
  target_precompile_headers(test_${name} REUSE_FROM tarnok_test_support)
  tarnok_binary_test(test_${name} "TARNOK_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")
endfunction()

# Registers the whole binary as one test, its cases shuffled into a new order on every run so
# that no case relies on one before it (the seed is printed; --gtest_random_seed=N repeats it).
function(tarnok_binary_test target environment)
  add_test(NAME ${target} COMMAND ${target} --gtest_shuffle)
  set_tests_properties(${target} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 1200)
endfunction()
