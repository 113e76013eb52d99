# freed_memory_windows.cmake - authhost.exe linked with the freed-memory hook, run under Wine
# against QELVUXAUTH64.dll beside it: no block it or its library process frees may still hold
# the secret, for every credential kind, in every output mode, in decode and at the prompt. The
# leaky program first shows that the hook finds each kind of leftover. One CTest test, since
# every Wine start costs time.
#   cmake -DAUTHHOST=... -DLEAKY_PROGRAM=... -DEMULATOR="wine-run.sh|prefix" -DWORK_DIR=...
#         -P freed_memory_windows.cmake
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../../support/check_script.cmake)
require_inputs(freed_memory_windows.cmake AUTHHOST LEAKY_PROGRAM EMULATOR WORK_DIR)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

set(secret "Freed-Scan-Secret-7Q2x")
string(HEX "${secret}" secret_hex)
file(WRITE ${WORK_DIR}/secret.txt "${secret}\n")
find_program(SCRIPT_PROGRAM script)

set(failures 0)
# run(NAME name [PROGRAM path] [SECRET text] [INPUT text | INPUT_FILE path | TYPED] ARGS ...
# [EXPECT regex ...] [FINDINGS regex]): the program (authhost by default) must exit with 0 and
# every EXPECT regex must match its output; the hook's report must then match FINDINGS, or be
# empty without it.
# TYPED types the secret at the console prompt, on a pseudo-terminal.
function(run)
  cmake_parse_arguments(arg "TYPED" "NAME;PROGRAM;SECRET;INPUT;INPUT_FILE;FINDINGS" "ARGS;EXPECT"
                        ${ARGN})
  if(NOT arg_PROGRAM)
    set(arg_PROGRAM ${AUTHHOST})
  endif()
  if(NOT DEFINED arg_SECRET)
    set(arg_SECRET ${secret})
  endif()
  set(report ${WORK_DIR}/${arg_NAME}.findings)
  # A UTF-8 locale, as the smoke test runs it; the hook reads its two variables before main.
  set(environment ${CMAKE_COMMAND} -E env LANG=C.UTF-8 LC_ALL=C.UTF-8
                  FREED_SCAN_SECRET=${arg_SECRET} FREED_SCAN_REPORT=${report})
  set(command ${emulator} ${arg_PROGRAM} ${arg_ARGS})
  set(input_option "")
  if(arg_TYPED)
    # Wine drops what the terminal got before its console was set up, and shows no prompt on
    # it to wait for: the line is typed again until authhost has read one and ended.
    set(quoted "")
    foreach(word IN LISTS command)
      string(APPEND quoted " '${word}'")
    endforeach()
    # Lines, not ";", which would split the CMake list.
    set(typist "while printf '%s\\r' \"$0\"\ndo sleep 0.5\ndone | \"$1\" -qefc \"$2\" /dev/null")
    set(command sh -c "${typist}" ${arg_SECRET} ${SCRIPT_PROGRAM} "${quoted}")
  elseif(DEFINED arg_INPUT)
    set(input_file ${WORK_DIR}/${arg_NAME}.input)
    file(WRITE ${input_file} "${arg_INPUT}")
    set(input_option INPUT_FILE ${input_file})
  elseif(DEFINED arg_INPUT_FILE)
    set(input_option INPUT_FILE ${WORK_DIR}/${arg_INPUT_FILE})
  endif()
  execute_process(COMMAND ${environment} ${command} ${input_option}
                  WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err TIMEOUT 120)
  set(problems "")
  if(NOT status STREQUAL "0")
    list(APPEND problems "exit status ${status}, not 0")
  endif()
  foreach(pattern IN LISTS arg_EXPECT)
    if(NOT "${out}${err}" MATCHES "${pattern}")
      list(APPEND problems "no match for '${pattern}'")
    endif()
  endforeach()
  set(findings "")
  if(EXISTS ${report})
    file(READ ${report} findings)
  endif()
  if(DEFINED arg_FINDINGS AND NOT findings MATCHES "${arg_FINDINGS}")
    list(APPEND problems "the hook did not report '${arg_FINDINGS}'")
  elseif(NOT DEFINED arg_FINDINGS AND NOT findings STREQUAL "")
    list(APPEND problems "the secret was left behind")
  endif()
  set(found_text "--- findings:\n${findings}")
  finish_row(${arg_NAME} DETAIL found_text)
endfunction()

# The hook is worth only what it sees: C and C++ blocks, a block realloc moved, the UTF-16 the
# console gives; a block wiped first leaves nothing.
set(found "a freed block of [0-9]+ bytes holds the secret")
foreach(mode IN ITEMS free realloc delete string aligned)
  run(NAME hook_sees_${mode} PROGRAM ${LEAKY_PROGRAM} ARGS ${mode} INPUT "${secret}"
      FINDINGS "${found} raw")
endforeach()
run(NAME hook_sees_utf16 PROGRAM ${LEAKY_PROGRAM} ARGS utf16 INPUT "${secret}"
    FINDINGS "${found} as UTF-16")
run(NAME hook_passes_wiped PROGRAM ${LEAKY_PROGRAM} ARGS wiped INPUT "${secret}")
# And it is live in the scanned authhost: the user name, which is no secret, is freed as it is.
run(NAME hook_sees_authhost ARGS --user Scan-Sentinel-User INPUT "pw" SECRET Scan-Sentinel-User
    FINDINGS "${found} raw")

# Each credential kind, with the secret from standard input or a file, in each output mode.
set(kinds password password_file access_token api_key)
set(password_args --user alice)
set(password_input INPUT "${secret}\n")
set(password_file_args --user alice --password-file secret.txt)
set(access_token_args --access-token-file secret.txt)
set(api_key_args --api-key-file secret.txt)
set(modes text reveal json json_reveal out_file out_stdout)
set(text_args "")
set(reveal_args --reveal-secret)
set(json_args --json)
set(json_reveal_args --json --reveal-secret)
set(out_file_args --out token.bin)
set(out_stdout_args --out -)
# A revealed secret must be in the output: the run did carry the secret the hook looks for.
set(reveal_expect EXPECT "\"${secret}\"")
set(json_reveal_expect EXPECT "${secret_hex}")
foreach(kind IN LISTS kinds)
  foreach(mode IN LISTS modes)
    set(args ${${kind}_args} ${${mode}_args})
    if(mode STREQUAL "out_file")
      set(args ${${kind}_args} --out ${kind}.bin)
    endif()
    run(NAME ${kind}_${mode} ARGS ${args} ${${kind}_input} ${${mode}_expect})
  endforeach()
endforeach()

# decode of a token that holds the secret, from its file and piped in.
run(NAME decode ARGS decode password_file.bin EXPECT "well-formed")
run(NAME decode_reveal ARGS decode password_file.bin --reveal-secret EXPECT "${secret}")
run(NAME decode_json_reveal ARGS decode password_file.bin --json --reveal-secret
    EXPECT "${secret_hex}")
run(NAME decode_piped_reveal ARGS decode - --reveal-secret INPUT_FILE password_file.bin
    EXPECT "${secret}")

# The secret typed at the console prompt, read a UTF-16 unit at a time.
if(SCRIPT_PROGRAM)
  run(NAME prompt_password TYPED ARGS --user alice EXPECT "22 bytes from the prompt")
  run(NAME prompt_password_reveal TYPED ARGS --user alice --reveal-secret
      EXPECT "22 bytes from the prompt" "\"${secret}\"")
  run(NAME prompt_access_token TYPED ARGS --access-token-file - --json --reveal-secret
      EXPECT "${secret_hex}")
  run(NAME prompt_api_key TYPED ARGS --api-key-file - EXPECT "22 bytes from the prompt")
else()
  message("skip prompt_*: no 'script' program to give authhost a terminal (util-linux)")
endif()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} scanned authhost run(s) under Wine failed")
endif()
