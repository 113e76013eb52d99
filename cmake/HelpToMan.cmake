# HelpToMan.cmake - runs PROGRAM --help (through EMULATOR when cross-compiling) and writes the
# man page that help-to-man.awk makes of it. The date is the commit's when SOURCE_DATE_EPOCH is
# set, so the page is reproducible.
#   cmake -DPROGRAM=path [-DEMULATOR=...] -DTITLE=AUTHHOST -DSOURCE="qelvuxauth 1.0.0"
#         -DOUTPUT=authhost.1 -P HelpToMan.cmake
cmake_minimum_required(VERSION 3.25)

foreach(input IN ITEMS PROGRAM TITLE SOURCE OUTPUT)
  if(NOT DEFINED ${input})
    message(FATAL_ERROR "HelpToMan.cmake needs -D${input}=...")
  endif()
endforeach()
find_program(AWK awk REQUIRED)

string(TIMESTAMP date "%Y-%m-%d" UTC)
execute_process(
  COMMAND ${EMULATOR} ${PROGRAM} --help
  COMMAND ${AWK} -v title=${TITLE} -v source=${SOURCE} -v date=${date}
          -f ${CMAKE_CURRENT_LIST_DIR}/help-to-man.awk
  OUTPUT_FILE ${OUTPUT}
  RESULTS_VARIABLE results)
if(NOT results STREQUAL "0;0")
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "${PROGRAM} --help into a man page failed (${results})")
endif()
