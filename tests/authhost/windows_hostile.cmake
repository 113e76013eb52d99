# windows_hostile.cmake - authhost.exe under Wine where the hostile-environment rows apply on
# Windows: the --out folder is probed with a file of its own before the secret is read, and
# neither that file nor the temporary token file is left behind, whether the run fails or not;
# and a DLL that opens authhost.exe as it loads (HOSTILE_DLL) is refused, or the row says that
# the system did not enforce the library's low-integrity token. TOKEN_CHOICE is an authhost.exe
# given the token a system might give (AUTHHOST_TEST_TOKEN), PLUGIN the DLL it runs.
#   cmake -DAUTHHOST=... -DEMULATOR="wine-run.sh|prefix" -DWORK_DIR=... -DHOSTILE_DLL=...
#         -DTOKEN_CHOICE=... -DPLUGIN=... -P windows_hostile.cmake
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../support/check_script.cmake)
require_inputs(windows_hostile.cmake AUTHHOST EMULATOR WORK_DIR HOSTILE_DLL TOKEN_CHOICE PLUGIN)

set(failures 0)
# row(NAME name EXIT code LEAVES files... ARGS ...): run in a folder of its own, which must then
# hold exactly LEAVES (nothing when none is named).
function(row)
  cmake_parse_arguments(arg "" "NAME;EXIT;CLOSING" "LEAVES;ARGS" ${ARGN})
  set(folder ${WORK_DIR}/${arg_NAME})
  file(REMOVE_RECURSE ${folder})
  file(MAKE_DIRECTORY ${folder})
  execute_process(COMMAND ${emulator} ${AUTHHOST} ${arg_ARGS} WORKING_DIRECTORY ${folder}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  set(problems "")
  if(NOT status STREQUAL "${arg_EXIT}")
    list(APPEND problems "exit status ${status}, not ${arg_EXIT}")
  endif()
  if(DEFINED arg_CLOSING AND NOT err MATCHES "${arg_CLOSING}")
    list(APPEND problems "standard error does not say '${arg_CLOSING}'")
  endif()
  file(GLOB left RELATIVE ${folder} ${folder}/* ${folder}/.*)
  list(SORT left)
  if(NOT "${left}" STREQUAL "${arg_LEAVES}")
    list(APPEND problems "the folder holds '${left}', not '${arg_LEAVES}'")
  endif()
  finish_row(${arg_NAME})
endfunction()

# The password file does not exist: only the probe has run when the run ends.
row(NAME probe_before_the_secret EXIT 4
    CLOSING "authhost: cannot read the password: nonexistent: No such file or directory"
    ARGS --user alice --password-file nonexistent --out token.bin)
row(NAME token_and_nothing_else EXIT 0 LEAVES token.bin ARGS -q --out token.bin)

# The library's process opens authhost.exe for terminate, suspend, handle duplication and memory
# writes, and ends it with 0 when it may. Where the token holds, the open is refused and the
# initialisation's failure is the verdict; where the system does not enforce integrity levels
# (Wine), authhost.exe must have said so in its isolation line, which a plain run shows.
function(open_authhost_row)
  set(folder ${WORK_DIR}/open_authhost)
  file(REMOVE_RECURSE ${folder})
  file(MAKE_DIRECTORY ${folder})
  execute_process(COMMAND ${emulator} ${AUTHHOST} --user alice --password-file pw.txt
                  WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE plain_status
                  OUTPUT_VARIABLE plain_out ERROR_VARIABLE plain_err TIMEOUT 120)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env HOSTILE_MARK=${folder}/opened
                          ${emulator} ${AUTHHOST} --plugin ${HOSTILE_DLL} --user alice
                          --password-file ${WORK_DIR}/pw.txt
                  WORKING_DIRECTORY ${folder} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err TIMEOUT 120)
  set(problems "")
  set(job "isolation   a job object of one process, without UI access")
  set(low ", a low-integrity token without privileges")
  if(NOT plain_status STREQUAL "0")
    list(APPEND problems "the plain run's exit status is ${plain_status}, not 0")
  endif()
  if(EXISTS ${folder}/opened)
    # The library's token as it saw it must be the one authhost.exe said it did not get right.
    file(READ ${folder}/opened mark)
    string(REGEX REPLACE "; opened$" "" given "${mark}")
    set(told "${job}\nisolation   not isolated from authhost: the system does not apply or enforce the restricted token (${given}): ")
    string(FIND "${plain_out}" "${told}" told_at)
    if(told_at LESS 0)
      list(APPEND problems "the library (${given}) opened authhost.exe, and the isolation lines do not say so")
    endif()
    if(NOT status STREQUAL "0")
      list(APPEND problems "the library opened authhost.exe and ended it with 0, yet the exit status is ${status}")
    endif()
    set(verdict "not enforced by Wine: the library (${given}) opened authhost.exe and ended it (exit 0), as authhost.exe's isolation line said it could")
  else()
    string(FIND "${plain_out}" "${job}${low}\n" told_at)
    if(told_at LESS 0 OR plain_out MATCHES "not isolated")
      list(APPEND problems "the plain run does not name the job and the low-integrity token alone")
    endif()
    if(NOT status STREQUAL "3")
      list(APPEND problems "exit status ${status}, not 3")
    endif()
    if(NOT out MATCHES "integrity 0x1000, [01] privileges; OpenProcess\\([0-9]+\\) refused: error 5")
      list(APPEND problems "the library's low-integrity token and its refused open are not in the report")
    endif()
    if(NOT out MATCHES "refused interface version 2: PLUGIN_ERR_NO_MEMORY")
      list(APPEND problems "the initialisation's failure is not the verdict")
    endif()
    set(verdict "the open was refused")
  endif()
  set(plain_run "--- plain run:\n${plain_out}${plain_err}")
  finish_row(open_authhost DETAIL plain_run PASSED verdict)
endfunction()
file(WRITE ${WORK_DIR}/pw.txt "pw\n")
open_authhost_row()

# What the report says of each token the system might give, and that the run still starts and
# passes: with a token said to hold, under CreateProcessAsUser; without one, or with one no
# process starts with, under authhost.exe's own.
set(job "isolation   a job object of one process, without UI access")
set(own "${job}\nisolation   not isolated from authhost: it runs with authhost.exe's own token: the system refused a restricted token")
foreach(case IN ITEMS
        "enforced|${job}, a low-integrity token without privileges\n"
        "refused|${own} (CreateRestrictedToken: Access is denied (error 5))\n"
        "unusable|${own} (CreateProcessAsUser: ")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 choice)
  list(GET case 1 lines)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env AUTHHOST_TEST_TOKEN=${choice}
                          ${emulator} ${TOKEN_CHOICE} --plugin ${PLUGIN} --user alice
                          --password-file pw.txt
                  WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err TIMEOUT 120)
  string(FIND "${out}" "${lines}" at)
  if(NOT status STREQUAL "0" OR at LESS 0 OR
     (choice STREQUAL "enforced" AND out MATCHES "not isolated"))
    message("FAIL token_${choice}: exit status ${status} (0 wanted), or the isolation lines are not\n${lines}\n--- standard output:\n${out}--- standard error:\n${err}")
    math(EXPR failures "${failures} + 1")
  else()
    message("ok   token_${choice}")
  endif()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of the Windows hostile-environment rows failed")
endif()
