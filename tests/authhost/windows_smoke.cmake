# windows_smoke.cmake - runs authhost.exe under Wine against QELVUXAUTH64.dll beside it, many
# runs in one CTest test since every Wine start costs time; each run's exit status and output are
# checked. PART=verdicts runs instead every broken DLL in BROKEN_DIR through the verdict table of
# broken_verdicts.cmake, the one the Linux checker tests run.
#   cmake -DAUTHHOST=... -DEMULATOR="wine-run.sh|prefix" -DWORK_DIR=... [-DBROKEN_DIR=...]
#         [-DPART=verdicts -DMODE=text|json -DBROKEN_LIBRARIES="a|b|..."] -P windows_smoke.cmake
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../support/check_script.cmake)
require_inputs(windows_smoke.cmake AUTHHOST EMULATOR WORK_DIR)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

set(failures 0)
# Stand for a semicolon and brackets inside an EXPECT pattern: a list splits at the one and
# stops splitting inside the others.
string(ASCII 1 semicolon)
string(ASCII 2 open_bracket)
string(ASCII 3 close_bracket)
# run(NAME name EXIT code [INPUT text] [FILE path SIZE bytes | FILE path HEX digits]
# [STDOUT_HEX digits] [ENV name=value] [CHECK function] ARGS ... EXPECT regex ... [REJECT regex
# ...]): every EXPECT regex must match the standard output and error together, no REJECT regex
# may; FILE must then hold SIZE bytes, or exactly the bytes HEX; STDOUT_HEX is the exact standard
# output. CHECK names a function that sees out and err and adds to problems.
function(run)
  cmake_parse_arguments(arg "" "NAME;EXIT;INPUT;FILE;SIZE;HEX;STDOUT_HEX;ENV;CHECK"
                        "ARGS;EXPECT;REJECT" ${ARGN})
  set(input_option "")
  set(problems "")
  if(DEFINED arg_INPUT)
    set(input_file ${WORK_DIR}/${arg_NAME}.input)
    file(WRITE ${input_file} "${arg_INPUT}")
    set(input_option INPUT_FILE ${input_file})
  endif()
  set(output_option OUTPUT_VARIABLE out)
  if(DEFINED arg_STDOUT_HEX)
    set(output_option OUTPUT_FILE ${WORK_DIR}/${arg_NAME}.stdout)
  endif()
  # A UTF-8 locale, so Wine hands the arguments to the program as the Unicode they are.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LANG=C.UTF-8 LC_ALL=C.UTF-8 ${arg_ENV}
                          ${emulator} ${AUTHHOST} ${arg_ARGS} ${input_option}
                  WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE status ${output_option}
                  ERROR_VARIABLE err TIMEOUT 120)
  if(DEFINED arg_STDOUT_HEX)
    file(READ ${WORK_DIR}/${arg_NAME}.stdout out_hex HEX)
    set(out "")
    if(NOT out_hex STREQUAL "${arg_STDOUT_HEX}")
      set(problems "standard output holds ${out_hex}, not ${arg_STDOUT_HEX}")
    endif()
  endif()
  if(NOT status STREQUAL "${arg_EXIT}")
    list(APPEND problems "exit status ${status}, not ${arg_EXIT}")
  endif()
  foreach(pattern IN LISTS arg_EXPECT)
    string(REPLACE "${semicolon}" ";" pattern "${pattern}")
    string(REPLACE "${open_bracket}" "[" pattern "${pattern}")
    string(REPLACE "${close_bracket}" "]" pattern "${pattern}")
    if(NOT "${out}${err}" MATCHES "${pattern}")
      list(APPEND problems "no match for '${pattern}'")
    endif()
  endforeach()
  foreach(pattern IN LISTS arg_REJECT)
    if("${out}${err}" MATCHES "${pattern}")
      list(APPEND problems "unwanted match for '${pattern}'")
    endif()
  endforeach()
  if(DEFINED arg_HEX)
    set(hex "missing")
    if(EXISTS ${WORK_DIR}/${arg_FILE})
      file(READ ${WORK_DIR}/${arg_FILE} hex HEX)
    endif()
    if(NOT hex STREQUAL "${arg_HEX}")
      list(APPEND problems "${arg_FILE} holds ${hex}, not ${arg_HEX}")
    endif()
  elseif(DEFINED arg_FILE)
    set(size "missing")
    if(EXISTS ${WORK_DIR}/${arg_FILE})
      file(SIZE ${WORK_DIR}/${arg_FILE} size)
    endif()
    if(NOT size STREQUAL "${arg_SIZE}")
      list(APPEND problems "${arg_FILE} holds ${size} bytes, not ${arg_SIZE}")
    endif()
  endif()
  if(DEFINED arg_CHECK)
    cmake_language(CALL ${arg_CHECK})
  endif()
  finish_row(${arg_NAME})
endfunction()

string(ASCII 27 escape)
string(ASCII 7 bell)
set(no_controls REJECT "${escape}" "${bell}")

# The --json report of a verdict row's run, as the Linux checker tests read it: the exit status
# and verdict, each fault once, and the row's last step, step count, last call and note.
function(check_json_report)
  set(found "")
  macro(json_get var)
    string(JSON ${var} ERROR_VARIABLE json_error GET "${out}" ${ARGN})
    if(json_error)
      list(APPEND problems "the report has no ${ARGN}: ${json_error}")
    endif()
  endmacro()
  json_get(exit_code exitCode)
  if(NOT exit_code STREQUAL "${row_exit}")
    list(APPEND problems "the report's exitCode is ${exit_code}, not ${row_exit}")
  endif()
  json_get(message_text message)
  string(FIND "${message_text}" "${row_text}" at)
  if(at LESS 0)
    list(APPEND problems "the report's message lacks the verdict")
  endif()
  string(JSON fault_count ERROR_VARIABLE json_error LENGTH "${out}" faults)
  set(faults "")
  if(fault_count GREATER 0)
    math(EXPR last "${fault_count} - 1")
    foreach(index RANGE ${last})
      json_get(fault faults ${index})
      string(SHA256 fault "${fault}")
      if(fault IN_LIST faults)
        list(APPEND problems "fault ${index} is named twice")
      endif()
      list(APPEND faults ${fault})
    endforeach()
  endif()
  string(JSON step_count ERROR_VARIABLE json_error LENGTH "${out}" steps)
  if(json_error)
    list(APPEND problems "the report has no steps")
    set(step_count 0)
  endif()
  if(DEFINED row_steps AND NOT step_count EQUAL row_steps)
    list(APPEND problems "${step_count} steps, not ${row_steps}")
  endif()
  if(DEFINED row_last_step)
    set(operation "")
    if(step_count GREATER 0)
      math(EXPR last "${step_count} - 1")
      json_get(operation steps ${last} operation)
    endif()
    if(NOT operation STREQUAL row_last_step)
      list(APPEND problems "the last step is '${operation}', not ${row_last_step}")
    endif()
  endif()
  if(DEFINED row_last_call)
    json_get(last_call process lastCall)
    json_get(completed process completed)
    if(NOT last_call STREQUAL row_last_call OR NOT completed)
      list(APPEND problems "the process's last call is '${last_call}' (completed ${completed})")
    endif()
  endif()
  if(DEFINED row_note AND step_count GREATER 0)
    set(noted FALSE)
    math(EXPR last "${step_count} - 1")
    foreach(index RANGE ${last})
      string(JSON note_count ERROR_VARIABLE json_error LENGTH "${out}" steps ${index} notes)
      if(note_count GREATER 0)
        math(EXPR last_note "${note_count} - 1")
        foreach(note_index RANGE ${last_note})
          json_get(note steps ${index} notes ${note_index})
          if(note STREQUAL row_note)
            set(noted TRUE)
          endif()
        endforeach()
      endif()
    endforeach()
    if(NOT noted)
      list(APPEND problems "no step notes '${row_note}'")
    endif()
  elseif(DEFINED row_note)
    list(APPEND problems "no step notes '${row_note}'")
  endif()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

if(PART STREQUAL "verdicts")
  if(NOT DEFINED BROKEN_DIR OR NOT DEFINED BROKEN_LIBRARIES)
    message(FATAL_ERROR "PART=verdicts needs -DBROKEN_DIR=... -DBROKEN_LIBRARIES=\"a|b|...\"")
  endif()
  # One run a row in the MODE given, text or json. Either way: the exit status, the verdict, no
  # control byte of the library's on the console; in the text, no success line where the check
  # fails; in the report, what check_json_report reads.
  function(verdict)
    cmake_parse_arguments(PARSE_ARGV 0 arg ""
      "NAME;EXIT;TEXT;LIBRARY;INPUT;EXIT_IN;NOTE;LAST_STEP;STEPS;LAST_CALL;WINDOWS_TEXT;NOT_ON_WINDOWS"
      "ARGS")
    if(DEFINED arg_NOT_ON_WINDOWS)
      message("skip ${arg_NAME}: ${arg_NOT_ON_WINDOWS}")
      return()
    endif()
    set(library ${arg_NAME})
    if(DEFINED arg_LIBRARY)
      set(library ${arg_LIBRARY})
    endif()
    set_property(GLOBAL APPEND PROPERTY verdict_libraries ${library})
    set(text "${arg_TEXT}")
    if(DEFINED arg_WINDOWS_TEXT)
      set(text "${arg_WINDOWS_TEXT}")
    endif()
    set(options "")
    set(expect "")
    if(MODE STREQUAL "json")
      set(row_exit ${arg_EXIT})
      set(row_text "${text}")
      foreach(field IN ITEMS steps last_step last_call note)
        string(TOUPPER ${field} keyword)
        unset(row_${field})
        if(DEFINED arg_${keyword})
          set(row_${field} "${arg_${keyword}}")
        endif()
      endforeach()
      list(APPEND options CHECK check_json_report)
      list(APPEND arg_ARGS --json)
    else()
      set(expect "${text}")
      if(DEFINED arg_NOTE)
        list(APPEND expect "${arg_NOTE}")
      endif()
    endif()
    foreach(pattern IN LISTS expect)
      # As a regular expression that matches the text alone, semicolons kept.
      string(REGEX REPLACE "([][()*+?.^$|\\\\])" "\\\\\\1" pattern "${pattern}")
      string(REPLACE ";" "${semicolon}" pattern "${pattern}")
      string(REPLACE "[" "${open_bracket}" pattern "${pattern}")
      string(REPLACE "]" "${close_bracket}" pattern "${pattern}")
      list(APPEND options EXPECT "${pattern}")
    endforeach()
    if(DEFINED arg_INPUT)
      list(APPEND options INPUT "${arg_INPUT}")
    endif()
    if(DEFINED arg_EXIT_IN)
      list(APPEND options ENV "BROKEN_EXIT_IN=${arg_EXIT_IN}")
    endif()
    set(reject ${no_controls})
    if(NOT arg_EXIT EQUAL 0 AND NOT MODE STREQUAL "json")
      list(APPEND reject "\nresult +the context is established")
    endif()
    run(NAME ${arg_NAME}${suffix} EXIT ${arg_EXIT} ${options}
        ARGS --plugin ${BROKEN_DIR}/${library}.dll ${arg_ARGS} ${reject})
    set(failures ${failures} PARENT_SCOPE)
  endfunction()
  if(NOT MODE MATCHES "^(text|json)$")
    message(FATAL_ERROR "PART=verdicts needs -DMODE=text or -DMODE=json")
  endif()
  set(suffix "")
  if(MODE STREQUAL "json")
    set(suffix " --json")
  endif()
  include(${CMAKE_CURRENT_LIST_DIR}/broken_verdicts.cmake)
  # These two have runs of their own in the other part, as on Linux they have tests of their own.
  set_property(GLOBAL APPEND PROPERTY verdict_libraries hang_in_init_sec_context
                                                         writes_to_standard_output)
  # A broken DLL of the build that no row runs is a gap in the parity: name it.
  get_property(ran GLOBAL PROPERTY verdict_libraries)
  string(REPLACE "|" ";" built "${BROKEN_LIBRARIES}")
  foreach(library IN LISTS built)
    if(NOT library IN_LIST ran)
      message("FAIL ${library}.dll: no row of broken_verdicts.cmake runs it")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
  if(failures GREATER 0)
    message(FATAL_ERROR "${failures} authhost run(s) under Wine failed")
  endif()
  return()
endif()

set(crlf "\r\n")
run(NAME demo EXIT 0
    EXPECT "plug-in +[A-Z]:[^\n]*\\\\QELVUXAUTH64\\.dll"
           "gss_init_sec_context +GSS_S_COMPLETE"
           "\ntoken +47 bytes, well-formed"
           "\nresult +the context is established; the token has 47 bytes \\(exit 0\\)")
# Token sizes: a 16-byte header, the secret, the user ID (one zero byte for an API key), three
# zero bytes. The token holds 0x0a bytes, so a text-mode write would grow the file.
run(NAME token_to_file EXIT 0 ARGS --api-key-file - --out token.bin INPUT "key-\n\n"
    FILE token.bin SIZE 25
    EXPECT "GenerateInitialCredApiKey +PLUGIN_OK" "\ntoken +25 bytes, well-formed")
run(NAME decode_token_file EXIT 0 ARGS decode token.bin
    EXPECT "\ntoken +25 bytes, well-formed" "kind +1, API key")
# One CR LF is the line end, not part of the password.
run(NAME piped_password_with_crlf EXIT 0 ARGS --user alice --mutual INPUT "pw${crlf}"
    EXPECT "password 2 bytes" "GSS_S_CONTINUE_NEEDED" "\ntoken +26 bytes, well-formed")
run(NAME missing_plugin EXIT 3 ARGS --plugin no-such-plugin.dll
    EXPECT "cannot load the plug-in: no-such-plugin\\.dll: No such file or directory")
# The same user IDs give the same token bytes as on Linux (utf8_test.cpp holds the same hex):
# UTF-8, not the ANSI code page, and no "?" for what the code page lacks.
run(NAME utf8_latin_user EXIT 0 ARGS --user "jürgen" --out latin.bin INPUT "pw"
    FILE latin.bin HEX "0000000100000000000000020000000770776ac3bc7267656e000000")
run(NAME utf8_cjk_user EXIT 0 ARGS --user "田中" --out cjk.bin INPUT "pw"
    FILE cjk.bin HEX "000000010000000000000002000000067077e794b0e4b8ad000000")
# A bare --plugin name is the file in the current folder, not the one beside authhost.exe; the
# report gives its absolute path.
get_filename_component(bin_dir ${AUTHHOST} DIRECTORY)
file(COPY ${bin_dir}/QELVUXAUTH64.dll DESTINATION ${WORK_DIR})
run(NAME plugin_in_current_folder EXIT 0 ARGS --plugin QELVUXAUTH64.dll
    EXPECT "plug-in +[A-Z]:[^\n]*smoke.QELVUXAUTH64\\.dll\r?\n +[0-9]+ bytes, sha256 [0-9a-f]+\r?\n")
# --out - writes the raw token in binary mode: its line feeds stay single bytes.
run(NAME token_to_standard_output EXIT 0 ARGS --api-key-file - --out - INPUT "key-\n\n"
    STDOUT_HEX "000000010000000100000005000000016b65792d0a00000000"
    EXPECT "out +standard output: the raw token, 25 bytes")
# The Windows manual names the Windows library and paths.
run(NAME help EXIT 0 ARGS --help
    EXPECT "^Usage: authhost " "QELVUXAUTH64\\.dll beside authhost" "C:\\\\Program Files"
    REJECT "\\.so" "/opt/")

# Broken DLLs beyond the verdict table (PART=verdicts runs that): the steps kept before a crash,
# a hang ended at the time limit, the library's own output kept apart from the token.
if(DEFINED BROKEN_DIR)
  run(NAME broken_crash EXIT 6 ARGS --plugin ${BROKEN_DIR}/crash_in_credential.dll
      EXPECT "was killed by exception 0xc0000005 during GenerateInitialCredential"
             " 1 kvrsecClientAuthPluginInit +PLUGIN_OK" ${no_controls})
  run(NAME broken_hang EXIT 6 ARGS --plugin ${BROKEN_DIR}/hang_in_init_sec_context.dll --timeout 1
      EXPECT "did not finish within 1 s; it hung during gss_init_sec_context \\(first call\\)"
      ${no_controls})
  # The library's own output is shown quoted and never mixes with the raw token.
  run(NAME broken_stdout EXIT 0 ARGS --plugin ${BROKEN_DIR}/writes_to_standard_output.dll --out -
      STDOUT_HEX "000000010000000000000001000000010075000000"
      EXPECT "library +wrote 7[12] bytes to its standard output: \"result      the context"
      ${no_controls})
  file(WRITE ${WORK_DIR}/text.dll "this is not a library\n")
  run(NAME not_a_library EXIT 3 ARGS --plugin text.dll
      EXPECT "text\\.dll is not a library: it is not a Windows DLL")
  file(WRITE ${WORK_DIR}/dos.dll "MZ this file claims to be a program and is not one at all; it is text.\n")
  run(NAME dos_header_only EXIT 3 ARGS --plugin dos.dll
      EXPECT "dos\\.dll is an MS-DOS program: it has no PE header")
endif()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} authhost run(s) under Wine failed")
endif()
