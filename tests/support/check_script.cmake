# check_script.cmake - what the CMake scripts that check a program or an image share: their
# -D inputs, one line per row that says how it went, and the end of a check whose problems were
# collected (or, with EXPECT_PROBLEM, that a planted fault was caught).

# require_inputs(SCRIPT NAME...): each NAME must be given as -DNAME=...; EMULATOR, when given,
# is a |-separated command and becomes the list `emulator`.
macro(require_inputs script)
  foreach(input IN ITEMS ${ARGN})
    if(NOT DEFINED ${input})
      message(FATAL_ERROR "${script} needs -D${input}=...")
    endif()
  endforeach()
  if(DEFINED EMULATOR)
    string(REPLACE "|" ";" emulator "${EMULATOR}")
  endif()
endmacro()

# finish_row(NAME [DETAIL variable] [PASSED variable]), inside a row's function: "ok" (with the
# text of PASSED) or "FAIL" with the row's `problems`, the text of DETAIL and its `out` and
# `err`; a failure counts in the caller's `failures`. The texts come by name: a macro's
# arguments are read as code.
macro(finish_row name)
  cmake_parse_arguments(finish "" "DETAIL;PASSED" "" ${ARGN})
  if(problems)
    string(REPLACE ";" "; " problems "${problems}")
    set(finish_detail "")
    if(DEFINED finish_DETAIL)
      set(finish_detail "${${finish_DETAIL}}")
    endif()
    message("FAIL ${name}: ${problems}\n${finish_detail}"
            "--- standard output:\n${out}--- standard error:\n${err}")
    math(EXPR count "${failures} + 1")
    set(failures ${count} PARENT_SCOPE)
  elseif(DEFINED finish_PASSED)
    message("ok   ${name}: ${${finish_PASSED}}")
  else()
    message("ok   ${name}")
  endif()
endmacro()

# finish_check(SUBJECT WHAT): the end of a check that collected `problems`. With EXPECT_PROBLEM
# it passes, and returns, only when a problem matches it; otherwise every problem is shown and
# the check fails. Called from the script's top level, so that return() ends the script.
macro(finish_check subject what)
  if(DEFINED EXPECT_PROBLEM)
    set(caught "")
    foreach(text IN LISTS problems)
      if(text MATCHES "${EXPECT_PROBLEM}")
        set(caught "${text}")
      endif()
    endforeach()
    if(caught STREQUAL "")
      string(REPLACE ";" "; " found "${problems}")
      message(FATAL_ERROR "${subject}: no problem matching '${EXPECT_PROBLEM}' found; found: ${found}")
    endif()
    message("${subject}: caught as expected: ${caught}")
    return()
  endif()
  if(problems)
    foreach(text IN LISTS problems)
      message("${subject}: ${text}")
    endforeach()
    message(FATAL_ERROR "${subject}: ${what} failed")
  endif()
endmacro()

# problem(TEXT): one more of the check's problems.
macro(problem text)
  list(APPEND problems "${text}")
endmacro()
