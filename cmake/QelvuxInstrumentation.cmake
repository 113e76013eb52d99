# QelvuxInstrumentation.cmake - the instrumentation of a whole build (plug-in, loader, tests,
# tools): sanitizers, coverage or the fuzzing build. Each preset sets one of these; the default
# build sets none and ships uninstrumented.
set(QELVUX_SANITIZE "" CACHE STRING
    "Comma-separated -fsanitize= list, e.g. address,undefined or thread; empty for none")
option(QELVUX_COVERAGE "Instrument for line and branch coverage (gcc --coverage)" OFF)
option(QELVUX_FUZZ "Build the libFuzzer target in fuzz/ (clang)" OFF)

# True when the build carries a runtime of its own, so the shipped-binary checks do not apply.
set(QELVUX_INSTRUMENTED OFF)

if(QELVUX_SANITIZE)
  set(QELVUX_INSTRUMENTED ON)
  # Every finding is fatal, so a report can never scroll past as a passing test.
  add_compile_options(-fsanitize=${QELVUX_SANITIZE} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${QELVUX_SANITIZE})
endif()

if(QELVUX_COVERAGE)
  set(QELVUX_INSTRUMENTED ON)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(FATAL_ERROR "QELVUX_COVERAGE needs gcc (gcov data for gcovr)")
  endif()
  add_compile_options(--coverage -fprofile-update=atomic)
  add_compile_definitions(QELVUX_COVERAGE_BUILD)
  add_link_options(--coverage)
endif()

if(QELVUX_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "QELVUX_FUZZ needs clang (libFuzzer)")
endif()

# clang links its sanitizer runtime into executables only, and a shared library takes the
# runtime's symbols from the executable that loads it: the plug-in may then not insist on
# resolving everything at link time. A later -z undefs overrides the plug-in's --no-undefined.
function(qelvux_allow_runtime_symbols target)
  if(QELVUX_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_link_options(${target} PRIVATE -Wl,-z,undefs)
  endif()
endfunction()
