# Helpers that keep a folder's CMakeLists to a few lines.
#
#   vx_library(vx_name [PUBLIC deps...] [PRIVATE deps...] [DIRS subfolders...])
#     A static library of the folder's *.cpp and internal/*.cpp (and those of DIRS),
#     with the source root as its public include directory.
#
#   vx_test(vx_name [LIBS extra...])
#     The folder's test program, vx_name_tests, from tests/*.cpp, registered with CTest.
#     Tests find their fixtures through vx::testing::DataPath() (tests/data of the folder).

set(VX_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)

function(vx_apply_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(VX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

function(vx_apply_sanitizers target)
  if(VX_SANITIZE STREQUAL "address-undefined")
    target_compile_options(${target} PUBLIC -fsanitize=address,undefined -fno-sanitize-recover=undefined
                                            -fno-omit-frame-pointer)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  elseif(VX_SANITIZE STREQUAL "thread")
    target_compile_options(${target} PUBLIC -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PUBLIC -fsanitize=thread)
  endif()
endfunction()

function(vx_library name)
  cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE;DIRS" ${ARGN})
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/internal/*.cpp)
  foreach(dir IN LISTS ARG_DIRS)
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${VX_SOURCE_ROOT})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} Threads::Threads PRIVATE ${ARG_PRIVATE})
  vx_apply_options(${name})
  vx_apply_sanitizers(${name})
endfunction()

function(vx_test library)
  if(NOT VX_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  set(target ${library}_tests)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${library} ${ARG_LIBS} vx_testing GTest::gtest GTest::gmock)
  target_compile_definitions(${target} PRIVATE VX_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
                                               VX_TEST_BINARY="$<TARGET_FILE:${target}>")
  vx_apply_options(${target})
  vx_apply_sanitizers(${target})
  gtest_discover_tests(${target}
    TEST_PREFIX "${library}."
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT 300)
endfunction()

function(vx_benchmark name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  vx_apply_options(${name})
endfunction()
