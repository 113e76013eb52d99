# windows_smoke.cmake - runs authhost.exe under Wine against QELVUXAUTH64.dll beside it, a few
# runs in one CTest test since every Wine start costs time; each run's exit status and output are
# checked.
#   cmake -DAUTHHOST=... -DEMULATOR="wine-run.sh|prefix" -DWORK_DIR=... -P windows_smoke.cmake
cmake_minimum_required(VERSION 3.25)

foreach(input IN ITEMS AUTHHOST EMULATOR WORK_DIR)
  if(NOT DEFINED ${input})
    message(FATAL_ERROR "windows_smoke.cmake needs -D${input}=...")
  endif()
endforeach()
string(REPLACE "|" ";" emulator "${EMULATOR}")
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

set(failures 0)
# run(NAME name EXIT code [INPUT text] [FILE path SIZE bytes] ARGS ... EXPECT regex ...): every
# regex must match the standard output and error together; FILE must then hold SIZE bytes.
function(run)
  cmake_parse_arguments(arg "" "NAME;EXIT;INPUT;FILE;SIZE" "ARGS;EXPECT" ${ARGN})
  set(input_option "")
  if(DEFINED arg_INPUT)
    set(input_file ${WORK_DIR}/${arg_NAME}.input)
    file(WRITE ${input_file} "${arg_INPUT}")
    set(input_option INPUT_FILE ${input_file})
  endif()
  execute_process(COMMAND ${emulator} ${AUTHHOST} ${arg_ARGS} ${input_option}
                  WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err TIMEOUT 120)
  set(problems "")
  if(NOT status STREQUAL "${arg_EXIT}")
    list(APPEND problems "exit status ${status}, not ${arg_EXIT}")
  endif()
  foreach(pattern IN LISTS arg_EXPECT)
    if(NOT "${out}${err}" MATCHES "${pattern}")
      list(APPEND problems "no match for '${pattern}'")
    endif()
  endforeach()
  if(DEFINED arg_FILE)
    set(size "missing")
    if(EXISTS ${WORK_DIR}/${arg_FILE})
      file(SIZE ${WORK_DIR}/${arg_FILE} size)
    endif()
    if(NOT size STREQUAL "${arg_SIZE}")
      list(APPEND problems "${arg_FILE} holds ${size} bytes, not ${arg_SIZE}")
    endif()
  endif()
  if(problems)
    string(REPLACE ";" "; " problems "${problems}")
    message("FAIL ${arg_NAME}: ${problems}\n--- standard output:\n${out}--- standard error:\n${err}")
    math(EXPR count "${failures} + 1")
    set(failures ${count} PARENT_SCOPE)
  else()
    message("ok   ${arg_NAME}")
  endif()
endfunction()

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
    EXPECT "cannot load the plug-in: no-such-plugin\\.dll: ")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} authhost run(s) under Wine failed")
endif()
