# windows_tests.cmake - the test suite's Windows build: GoogleTest compiled from its sources with
# the cross toolchain, each test binary one CTest test run under Wine, and the checks on the DLL.

# GoogleTest from the sources installed with libgtest-dev (googletest package); nothing is
# downloaded.
set(QELVUX_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${QELVUX_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL
                 SYSTEM)
foreach(library IN ITEMS gtest gtest_main gmock gmock_main)
  if(TARGET ${library} AND NOT TARGET GTest::${library})
    add_library(GTest::${library} ALIAS ${library})
  endif()
endforeach()

# A Wine process costs seconds to start, so a test binary is one CTest test here rather than one
# per case: this stands in for GoogleTest's gtest_discover_tests, keeping its arguments.
function(gtest_discover_tests target)
  cmake_parse_arguments(arg "NO_PRETTY_TYPES;NO_PRETTY_VALUES"
    "TEST_PREFIX;TEST_SUFFIX;WORKING_DIRECTORY;TEST_LIST;DISCOVERY_TIMEOUT;XML_OUTPUT_DIR;DISCOVERY_MODE"
    "EXTRA_ARGS;DISCOVERY_EXTRA_ARGS;PROPERTIES" ${ARGN})
  # The executable's own exports mean nothing to a PE loader.
  set_property(TARGET ${target} PROPERTY ENABLE_EXPORTS OFF)
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(name ${arg_TEST_PREFIX}${target}${arg_TEST_SUFFIX})
  add_test(NAME ${name} COMMAND ${target} ${arg_EXTRA_ARGS}
           WORKING_DIRECTORY ${arg_WORKING_DIRECTORY})
  if(arg_PROPERTIES)
    set_tests_properties(${name} PROPERTIES ${arg_PROPERTIES})
  endif()
  set_property(TEST ${name} APPEND PROPERTY LABELS windows)
endfunction()

add_subdirectory(windows)
