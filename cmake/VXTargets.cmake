# Helpers that keep a folder's CMakeLists to a few lines.
#
#   vx_library(vx_name [PUBLIC deps...] [PRIVATE deps...] [DIRS subfolders...])
#     A static library of the folder's *.cpp and internal/*.cpp (and those of DIRS),
#     with the source root as its public include directory.
#
#   vx_test(vx_name [LIBS extra...])
#     The folder's test program, vx_name_tests, from tests/*.cpp, registered with CTest one suite a test.
#     Tests find their fixtures through vx::testing::DataPath() (tests/data of the folder).
#     With VX_TEST_THREADED_ONLY (the ThreadSanitizer build) only the test files that hold a test whose
#     name contains "Threaded", and the support files without tests, are built.
#
#   vx_benchmark(name [LIBS libs...])
#     A Google Benchmark program from bench/<name>.cpp.
#
# No absolute path of the source or build tree goes on a compile line: the paths a test needs are compiled
# into one small generated file per test program, so a clone in another folder hits the compiler cache.

set(VX_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
option(VX_TEST_THREADED_ONLY "Build only the threaded tests and what they link (ThreadSanitizer build)" OFF)
option(VX_TEST_PCH "Precompile the GoogleTest headers of the test programs" ON)
# Extra compile flags for the test programs' own sources. The optimised preset builds them at -O1: the
# libraries under test keep the optimisation users get, and the test sources, about two thirds of what that
# build compiles, take a third less time.
set(VX_TEST_CODE_FLAGS "" CACHE STRING "Extra compile flags of the test programs' own sources")

# Most of what a library source parses is the standard library; precompiling its common headers once per
# library saves about a third of a library's compile time. The optimised preset builds without them, so
# every source there still has to include what it uses.
option(VX_LIBRARY_PCH "Precompile the common standard library headers of each library" ON)
set(VX_STD_PCH_HEADERS <algorithm> <atomic> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <functional>
    <map> <memory> <mutex> <string> <unordered_map> <utility> <vector>)

function(vx_apply_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(VX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Libraries and programs are instrumented; their link options carry the sanitizers' run-time libraries to
# whatever links them. TEST_CODE: the test programs' own sources. In the AddressSanitizer and
# UndefinedBehaviorSanitizer build they keep AddressSanitizer (the library templates and inline functions
# they instantiate are checked as in the libraries) but leave out the undefined-behaviour checks and debug
# information, which made their compile times about half again as long. ThreadSanitizer needs every access
# and every synchronisation instrumented, tests' included.
function(vx_apply_sanitizers target)
  cmake_parse_arguments(ARG "TEST_CODE" "" "" ${ARGN})
  if(VX_SANITIZE STREQUAL "address-undefined")
    if(ARG_TEST_CODE)
      target_compile_options(${target} PRIVATE -fsanitize=address -g0 -fno-omit-frame-pointer)
    else()
      target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=undefined
                                               -fno-omit-frame-pointer)
    endif()
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  elseif(VX_SANITIZE STREQUAL "thread")
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
    # GCC 12 follows std::string's copies through the ThreadSanitizer instrumentation at -O2 and reports
    # sizes no string can have (stringop-overflow, array-bounds, restrict); the other builds check those code paths.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-stringop-overflow -Wno-array-bounds -Wno-restrict)
    endif()
    target_link_options(${target} PUBLIC -fsanitize=thread)
  endif()
endfunction()

# One precompiled header serves every library and one every test program: a copy per target took
# about 75 MB each, several gigabytes a build. The two holder targets are compiled with the flags every
# library and test program gets (options, sanitizers, the source root, GoogleTest for the tests), which
# the compiler checks when it loads the header (-Winvalid-pch is an error under VX_WERROR).
function(vx_shared_pch holder)
  if(TARGET ${holder})
    return()
  endif()
  set(sources ${CMAKE_BINARY_DIR}/${holder}.cpp)
  if(NOT holder STREQUAL "vx_pch_test")
    list(APPEND sources ${CMAKE_BINARY_DIR}/${holder}.c)
  endif()
  foreach(source IN LISTS sources)
    if(NOT EXISTS ${source})
      file(WRITE ${source} "/* Holds the precompiled header that the other targets reuse. */\n")
    endif()
  endforeach()
  add_library(${holder} OBJECT EXCLUDE_FROM_ALL ${sources})
  target_include_directories(${holder} PRIVATE ${VX_SOURCE_ROOT})
  target_link_libraries(${holder} PRIVATE Threads::Threads)
  if(holder STREQUAL "vx_pch_test")
    target_link_libraries(${holder} PRIVATE GTest::gtest GTest::gmock)
    target_compile_options(${holder} PRIVATE ${VX_TEST_CODE_FLAGS})
    target_precompile_headers(${holder} PRIVATE <gtest/gtest.h>)
  else()
    # A library may hold generated C sources too; they get a C header of their own.
    list(TRANSFORM VX_STD_PCH_HEADERS REPLACE "^<(.+)>$" "$<$<COMPILE_LANGUAGE:CXX>:<\\1$<ANGLE-R>>"
         OUTPUT_VARIABLE headers)
    target_precompile_headers(${holder} PRIVATE ${headers} "$<$<COMPILE_LANGUAGE:C>:<stddef.h$<ANGLE-R>>")
  endif()
  vx_apply_options(${holder})
  if(holder STREQUAL "vx_pch_test")
    vx_apply_sanitizers(${holder} TEST_CODE)
  else()
    vx_apply_sanitizers(${holder})
  endif()
endfunction()

# OWN_PCH: the library's public dependencies bring flags of their own (GTK's -pthread, say), which the
# shared precompiled header was not made with, so it precompiles its own copy.
function(vx_library name)
  cmake_parse_arguments(ARG "OWN_PCH" "" "PUBLIC;PRIVATE;DIRS" ${ARGN})
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/internal/*.cpp)
  foreach(dir IN LISTS ARG_DIRS)
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
  if(NOT sources)
    # A folder whose first sources have not arrived yet still configures.
    set(sources ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    if(NOT EXISTS ${sources})
      file(WRITE ${sources} "// ${name} has no sources yet.\n")
    endif()
  endif()
  if(VX_TEST_THREADED_ONLY)
    # Built only when a threaded test program links it.
    add_library(${name} STATIC EXCLUDE_FROM_ALL ${sources})
  else()
    add_library(${name} STATIC ${sources})
  endif()
  target_include_directories(${name} PUBLIC ${VX_SOURCE_ROOT})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} Threads::Threads PRIVATE ${ARG_PRIVATE})
  vx_apply_options(${name})
  vx_apply_sanitizers(${name})
  if(VX_LIBRARY_PCH AND ARG_OWN_PCH)
    list(TRANSFORM VX_STD_PCH_HEADERS REPLACE "^<(.+)>$" "$<$<COMPILE_LANGUAGE:CXX>:<\\1$<ANGLE-R>>"
         OUTPUT_VARIABLE headers)
    target_precompile_headers(${name} PRIVATE ${headers})
  elseif(VX_LIBRARY_PCH)
    vx_shared_pch(vx_pch_library)
    target_precompile_headers(${name} REUSE_FROM vx_pch_library)
  endif()
endfunction()

# The test files of a folder that the threaded-only build keeps: those that name a threaded test, and the
# support files that hold no test at all.
function(vx_threaded_test_sources out)
  set(kept)
  foreach(source IN LISTS ARGN)
    # Editing a test file may add or remove a threaded test, so the build looks again.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    file(STRINGS ${source} tests REGEX "^[ \t]*(TYPED_)?TEST(_F|_P)?[ \t]*\\(")
    # Any mention counts, so that a test whose name sits on the macro's second line is not lost; the
    # behaviour types' reference policies (cRefSingleThreaded, cRefMultiThreaded) are not tests.
    file(STRINGS ${source} threaded REGEX "Threaded")
    list(TRANSFORM threaded REPLACE "cRef(Single|Multi)Threaded" "")
    list(FILTER threaded INCLUDE REGEX "Threaded")
    if(threaded OR NOT tests)
      list(APPEND kept ${source})
    endif()
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

function(vx_test library)
  if(NOT VX_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "OWN_PCH" "DIR;NAME" "LIBS" ${ARGN})
  # A folder may keep a second test program in a folder of its own (DIR, named NAME) for tests that need a
  # process set up apart from the others.
  if(NOT ARG_DIR)
    set(ARG_DIR tests)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/*.cpp)
  if(VX_TEST_THREADED_ONLY)
    vx_threaded_test_sources(sources ${sources})
    set(with_tests)
    foreach(source IN LISTS sources)
      file(STRINGS ${source} tests REGEX "^[ \t]*(TYPED_)?TEST(_F|_P)?[ \t]*\\(")
      if(tests)
        set(with_tests ON)
      endif()
    endforeach()
    if(NOT with_tests)
      return()
    endif()
  endif()
  if(NOT sources)
    return()
  endif()
  set(target ${library}_tests)
  set(prefix ${library})
  if(ARG_NAME)
    set(target ${ARG_NAME}_tests)
    set(prefix ${ARG_NAME})
  endif()
  # The fixture folder and the program's own path, kept off the compile lines (see the top of this file).
  set(paths ${CMAKE_CURRENT_BINARY_DIR}/${target}_paths.cpp)
  file(GENERATE OUTPUT ${paths} CONTENT
"// Generated by vx_test(): where this test program and its fixtures are.
#include \"testing/VXTestData.h\"

namespace vx::testing {
const char* TestDataDir() { return \"${CMAKE_CURRENT_SOURCE_DIR}/tests/data\"; }
const char* TestBinaryPath() { return \"$<TARGET_FILE:${target}>\"; }
} // namespace vx::testing
")
  add_executable(${target} ${sources} ${paths})
  target_link_libraries(${target} PRIVATE ${library} ${ARG_LIBS} vx_testing GTest::gtest GTest::gmock)
  if(VX_TEST_PCH AND ARG_OWN_PCH)
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h>)
    set_source_files_properties(${paths} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  elseif(VX_TEST_PCH)
    vx_shared_pch(vx_pch_test)
    target_precompile_headers(${target} REUSE_FROM vx_pch_test)
    set_source_files_properties(${paths} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  vx_apply_options(${target})
  vx_apply_sanitizers(${target} TEST_CODE)
  target_compile_options(${target} PRIVATE ${VX_TEST_CODE_FLAGS})
  # CTest runs each suite in a process of its own (cmake/VXTestSuites.cmake); the suites of the programs
  # that start real programs and servers take several seconds a test and are started first.
  set(suites_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  set(weight 1)
  if(prefix MATCHES "_(program|road|images)$")
    set(weight 10)
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D TEST_EXECUTABLE=$<TARGET_FILE:${target}> -D TEST_PREFIX=${prefix}.
            -D TEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR} -D TEST_OUTPUT=${suites_file}
            -D TEST_THREADED_ONLY=${VX_TEST_THREADED_ONLY} -D TEST_COST_WEIGHT=${weight}
            -P ${VX_SOURCE_ROOT}/cmake/VXTestSuites.cmake
    BYPRODUCTS ${suites_file}
    VERBATIM)
  file(WRITE ${include_file}
"if(EXISTS \"${suites_file}\")
  include(\"${suites_file}\")
else()
  add_test(${prefix}.NOT_BUILT ${prefix}.NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

function(vx_benchmark name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  vx_apply_options(${name})
endfunction()
