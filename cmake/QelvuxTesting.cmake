# QelvuxTesting.cmake - GoogleTest for the test suite, and the one way a GoogleTest binary is
# added. A native build takes the system's GoogleTest; a cross build (Windows, arm64, s390x)
# compiles it from its sources with the build's own toolchain.
include(GoogleTest)
if(CMAKE_CROSSCOMPILING)
  include(GoogleTestFromSource)
else()
  find_package(GTest REQUIRED)
endif()

# Each GoogleTest binary also runs whole, shuffled and repeated, once per seed (label shuffle,
# left out of the ordinary test presets): one process per case, as CTest runs them otherwise,
# hides a test that depends on what ran before it. Native uninstrumented builds only; a failing
# seed replays with the command CTest shows.
set(QELVUX_SHUFFLE_SEEDS "1;17;4242;65521" CACHE STRING "Seeds of the shuffled whole-binary runs")
set(QELVUX_SHUFFLE_REPEAT 20 CACHE STRING "Shuffled repetitions of each whole-binary run")
# And whole again, split in shards that run side by side, for valgrind memcheck (labels memcheck
# and memcheck-whole; tests/memcheck.cmake runs every test labelled memcheck under it).
set(QELVUX_MEMCHECK_SHARDS 4 CACHE STRING "Shards of each GoogleTest binary under valgrind")

# qelvux_add_gtest(TARGET SOURCE... [LIBRARIES LIBRARY...] [DISCOVERY ARGUMENT...]
#                  [SHUFFLE_REPEAT N])
# The test binary TARGET, with the full warning set, linked with LIBRARIES (GTest::gtest or
# GTest::gtest_main among them), and its CTest tests: one a GoogleTest case, found by
# gtest_discover_tests with the DISCOVERY arguments. SHUFFLE_REPEAT, when given, takes the place
# of QELVUX_SHUFFLE_REPEAT for this binary's shuffled runs. On Windows a Wine process costs
# seconds to start, so there the binary is one CTest test named TARGET, labelled windows.
function(qelvux_add_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SHUFFLE_REPEAT" "LIBRARIES;DISCOVERY")
  if(NOT arg_SHUFFLE_REPEAT)
    set(arg_SHUFFLE_REPEAT ${QELVUX_SHUFFLE_REPEAT})
  endif()
  add_executable(${target} ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${target} PRIVATE ${arg_LIBRARIES})
  qelvux_warnings(${target})
  if(WIN32)
    add_test(NAME ${target} COMMAND ${target} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${target} PROPERTIES LABELS windows)
  else()
    if(QELVUX_SANITIZE OR QELVUX_COVERAGE)
      # What the whole run leaves is checked after it (tests/CMakeLists.txt).
      list(APPEND arg_DISCOVERY PROPERTIES FIXTURES_REQUIRED instrumented_run)
    endif()
    gtest_discover_tests(${target} ${arg_DISCOVERY})
  endif()
  if(NOT CMAKE_CROSSCOMPILING AND NOT QELVUX_INSTRUMENTED)
    foreach(seed IN LISTS QELVUX_SHUFFLE_SEEDS)
      add_test(NAME ${target}.shuffled.seed${seed}
               COMMAND ${target} --gtest_shuffle --gtest_repeat=${arg_SHUFFLE_REPEAT}
                       --gtest_random_seed=${seed} --gtest_brief=1)
      set_tests_properties(${target}.shuffled.seed${seed} PROPERTIES LABELS shuffle)
      qelvux_on_request(QELVUX_WHOLE_BINARY_RUNS ${target}.shuffled.seed${seed})
    endforeach()
    math(EXPR last "${QELVUX_MEMCHECK_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${target}.whole.shard${shard} COMMAND ${target} --gtest_brief=1)
      set_tests_properties(${target}.whole.shard${shard} PROPERTIES
        LABELS "memcheck;memcheck-whole"
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${QELVUX_MEMCHECK_SHARDS};GTEST_SHARD_INDEX=${shard}")
      qelvux_on_request(QELVUX_WHOLE_BINARY_RUNS ${target}.whole.shard${shard})
    endforeach()
  endif()
endfunction()

# qelvux_on_request(VARIABLE TEST...): a plain `ctest` in the build folder (a developer's, the
# mutation tool's) leaves the long runs TEST out; they run when VARIABLE is set in the
# environment, as the presets and scripts that run them set it. QELVUX_WHOLE_BINARY_RUNS: the
# shuffled and memcheck whole-binary runs; QELVUX_INSTRUCTION_RUNS: the instruction counts;
# QELVUX_RELEASE_RUNS: the release checks.
function(qelvux_on_request variable)
  set_property(GLOBAL APPEND PROPERTY QELVUX_ON_REQUEST_VARIABLES ${variable})
  set_property(GLOBAL APPEND PROPERTY QELVUX_ON_REQUEST_${variable} ${ARGN})
endfunction()

# qelvux_write_on_request_tests(): build/CTestCustom.cmake from them; called once, after every
# test is added.
function(qelvux_write_on_request_tests)
  get_property(variables GLOBAL PROPERTY QELVUX_ON_REQUEST_VARIABLES)
  if(NOT variables)
    return()
  endif()
  list(REMOVE_DUPLICATES variables)
  set(text "# Written by QelvuxTesting.cmake: the long runs only on request.\n")
  foreach(variable IN LISTS variables)
    get_property(tests GLOBAL PROPERTY QELVUX_ON_REQUEST_${variable})
    list(JOIN tests "\n    " names)
    string(APPEND text "if(NOT DEFINED ENV{${variable}})\n"
                       "  list(APPEND CTEST_CUSTOM_TESTS_IGNORE\n    ${names})\n"
                       "endif()\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/CTestCustom.cmake "${text}")
endfunction()
