# QelvuxTesting.cmake - GoogleTest for the test suite, and the one way a GoogleTest binary is
# added. A native build takes the system's GoogleTest; a cross build (Windows, arm64, s390x)
# compiles it from its sources with the build's own toolchain.
include(GoogleTest)
if(CMAKE_CROSSCOMPILING)
  include(GoogleTestFromSource)
else()
  find_package(GTest REQUIRED)
endif()

# qelvux_add_gtest(TARGET SOURCE... [LIBRARIES LIBRARY...] [DISCOVERY ARGUMENT...])
# The test binary TARGET, with the full warning set, linked with LIBRARIES (GTest::gtest or
# GTest::gtest_main among them), and its CTest tests: one a GoogleTest case, found by
# gtest_discover_tests with the DISCOVERY arguments. On Windows a Wine process costs seconds to
# start, so there the binary is one CTest test named TARGET, labelled windows.
function(qelvux_add_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LIBRARIES;DISCOVERY")
  add_executable(${target} ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${target} PRIVATE ${arg_LIBRARIES})
  qelvux_warnings(${target})
  if(WIN32)
    add_test(NAME ${target} COMMAND ${target} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${target} PROPERTIES LABELS windows)
  else()
    gtest_discover_tests(${target} ${arg_DISCOVERY})
  endif()
endfunction()
