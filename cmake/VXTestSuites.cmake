# Registers a test program's tests with CTest, one CTest test for each GoogleTest suite, after the program
# is built (run with cmake -P by vx_test()).
#
# A test process costs about half a second before its first test runs (the sanitizers' start-up, the
# program's static data, the leak check at its end), more than most tests take: one process for each suite
# instead of each test took the suite's test time to less than half. The suites of a program still run in
# parallel, each with a virtual display of its own.
#
# Inputs (-D): TEST_EXECUTABLE, TEST_PREFIX ("vx_files."), TEST_WORKING_DIR, TEST_OUTPUT (the file that
# CTest includes), TEST_THREADED_ONLY (the ThreadSanitizer build keeps only the tests named "Threaded"),
# TEST_COST_WEIGHT (the weight of one test when CTest orders the suites, longest first).

execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
                WORKING_DIRECTORY "${TEST_WORKING_DIR}"
                RESULT_VARIABLE result OUTPUT_VARIABLE listing ERROR_VARIABLE errors TIMEOUT 120)
if(NOT result EQUAL 0)
  file(REMOVE "${TEST_OUTPUT}")
  message(FATAL_ERROR "${TEST_EXECUTABLE} could not list its tests (${result}):\n${listing}${errors}")
endif()

# The listing holds a line for each suite ("Suite." or "Instance/Suite.  # TypeParam = ...") followed by
# its tests, indented by two spaces ("  Test" or "  Test/0  # GetParam() = ...").
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
set(suite "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "#.*" "" line "${line}")
  if(line MATCHES "^  +([^ ]+)")
    set(test "${CMAKE_MATCH_1}")
    if(suite STREQUAL "" OR test MATCHES "^DISABLED_" OR suite MATCHES "^DISABLED_")
      continue()
    endif()
    if(TEST_THREADED_ONLY AND NOT "${suite}.${test}" MATCHES "Threaded")
      continue()
    endif()
    if(NOT DEFINED count_${suite})
      list(APPEND suites "${suite}")
      set(count_${suite} 0)
    endif()
    math(EXPR count_${suite} "${count_${suite}} + 1")
  elseif(line MATCHES "^([^ ]+)\\.[ ]*$")
    set(suite "${CMAKE_MATCH_1}")
  endif()
endforeach()

set(script "# Written by cmake/VXTestSuites.cmake from ${TEST_EXECUTABLE} --gtest_list_tests.\n")
foreach(suite IN LISTS suites)
  set(filter "${suite}.*")
  if(TEST_THREADED_ONLY AND NOT suite MATCHES "Threaded")
    set(filter "${suite}.*Threaded*")
  endif()
  set(name "${TEST_PREFIX}${suite}")
  if(TEST_THREADED_ONLY AND NOT name MATCHES "Threaded")
    string(APPEND name ".Threaded")
  endif()
  set(tests ${count_${suite}})
  # Each test of a suite gets a minute beyond the five minutes a single test may take, up to 20 minutes.
  math(EXPR timeout "300 + 60 * (${tests} - 1)")
  if(timeout GREATER 1200)
    set(timeout 1200)
  endif()
  math(EXPR cost "${tests} * ${TEST_COST_WEIGHT}")
  string(APPEND script
    "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==] "
    "TIMEOUT ${timeout} COST ${cost} ENVIRONMENT LP_NUM_THREADS=4 RESOURCE_GROUPS displays:1)\n")
endforeach()
file(WRITE "${TEST_OUTPUT}" "${script}")
