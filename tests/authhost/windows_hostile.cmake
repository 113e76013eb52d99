# windows_hostile.cmake - authhost.exe under Wine where the hostile-environment rows apply on
# Windows: the --out folder is probed with a file of its own before the secret is read, and
# neither that file nor the temporary token file is left behind, whether the run fails or not.
#   cmake -DAUTHHOST=... -DEMULATOR="wine-run.sh|prefix" -DWORK_DIR=... -P windows_hostile.cmake
cmake_minimum_required(VERSION 3.25)

foreach(input IN ITEMS AUTHHOST EMULATOR WORK_DIR)
  if(NOT DEFINED ${input})
    message(FATAL_ERROR "windows_hostile.cmake needs -D${input}=...")
  endif()
endforeach()
string(REPLACE "|" ";" emulator "${EMULATOR}")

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
  if(problems)
    string(REPLACE ";" "; " problems "${problems}")
    message("FAIL ${arg_NAME}: ${problems}\n--- standard output:\n${out}--- standard error:\n${err}")
    math(EXPR count "${failures} + 1")
    set(failures ${count} PARENT_SCOPE)
  else()
    message("ok   ${arg_NAME}")
  endif()
endfunction()

# The password file does not exist: only the probe has run when the run ends.
row(NAME probe_before_the_secret EXIT 4
    CLOSING "authhost: cannot read the password: nonexistent: No such file or directory"
    ARGS --user alice --password-file nonexistent --out token.bin)
row(NAME token_and_nothing_else EXIT 0 LEAVES token.bin ARGS -q --out token.bin)

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of the Windows hostile-environment rows failed")
endif()
