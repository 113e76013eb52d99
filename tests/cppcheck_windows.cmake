# cppcheck_windows.cmake - cppcheck on the sources that no Linux build compiles (the Windows
# twins), as the MinGW build sees them, with the static-analysis build's own cppcheck options.
# Every other source is checked as it compiles. Fails on any finding.
#   -DSOURCE_DIR=... -DCOMPILE_COMMANDS=.../compile_commands.json -DCPPCHECK=cppcheck|option|...
string(REPLACE "|" ";" CPPCHECK "${CPPCHECK}")
file(READ "${COMPILE_COMMANDS}" commands)
string(REGEX MATCHALL "\"file\": \"[^\"]+\"" compiled "${commands}")
list(TRANSFORM compiled REPLACE "\"file\": \"([^\"]+)\"" "\\1")
find_package(Git REQUIRED)
execute_process(COMMAND "${GIT_EXECUTABLE}" ls-files "*.c" "*.cpp" WORKING_DIRECTORY "${SOURCE_DIR}"
                OUTPUT_VARIABLE tracked COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE "\n$" "" tracked "${tracked}")
string(REPLACE "\n" ";" tracked "${tracked}")
list(TRANSFORM tracked PREPEND "${SOURCE_DIR}/")
set(windows_only ${tracked})
list(REMOVE_ITEM windows_only ${compiled})
list(LENGTH windows_only count)
message("cppcheck of the Windows-only sources: ${count} files")
if(count EQUAL 0)
  return()
endif()
# BROKEN_FAULT: the broken and hostile libraries' build gives each its fault; any one will do
# for reading the code.
execute_process(COMMAND ${CPPCHECK} --library=windows --platform=win64 -D_WIN32 -D_WIN64
                        -DBROKEN_FAULT=none -I include -I plugin -I host -I tools/authhost
                        -I tests/support
                        -I tests/windows ${windows_only}
                WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cppcheck found something in the Windows-only sources")
endif()
