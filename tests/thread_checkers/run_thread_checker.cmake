# run_thread_checker.cmake - runs HOST PLUGIN under helgrind or drd with the suppression file and
# judges what the tool reported:
#   cmake -DVALGRIND=valgrind -DTOOL=helgrind|drd -DSUPPRESSIONS=FILE -DHOST=entry_while_logging
#         -DPLUGIN=QELVUXAUTH64.so -DEXPECT=quiet|host-race [-DNOTHING_TO_SUPPRESS=ON]
#         [-DWORK=FOLDER] -P run_thread_checker.cmake
# quiet: the same run without the file reports the plug-in's accesses (unless NOTHING_TO_SUPPRESS:
# a build whose store is a locked instruction gives the tools nothing to report), and with the
# file nothing is reported. host-race: the host's log functions share a count without a lock, and
# with the file that race, and only it, is reported.
foreach(name VALGRIND TOOL SUPPRESSIONS HOST PLUGIN EXPECT)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "run_thread_checker.cmake: -D${name}= is missing")
  endif()
endforeach()
if(NOT DEFINED WORK)
  get_filename_component(WORK ${HOST} DIRECTORY)
endif()
set(race_function countLineUnlocked)

# run(NAME SUPPRESSION_FILE|"" HOST_ARGUMENTS...): sets NAME_status, NAME_log and NAME_tops, the
# top frame of each error reported (as valgrind writes it in a suppression).
function(run name suppressions)
  set(log_file ${WORK}/thread-checker-${TOOL}-${name}.log)
  set(options --tool=${TOOL} --error-exitcode=99 --gen-suppressions=all --log-file=${log_file})
  if(suppressions)
    list(APPEND options --suppressions=${suppressions})
  endif()
  execute_process(COMMAND ${VALGRIND} ${options} ${HOST} ${PLUGIN} ${ARGN}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  file(READ ${log_file} log)
  string(REGEX MATCHALL "<insert_a_suppression_name_here>\n   [^\n]+\n   [^\n]+" blocks "${log}")
  set(tops "")
  foreach(block IN LISTS blocks)
    string(REGEX REPLACE ".*\n   " "" top "${block}")
    list(APPEND tops "${top}")
  endforeach()
  set(${name}_status "${status}" PARENT_SCOPE)
  set(${name}_log "${log}\n${output}" PARENT_SCOPE)
  set(${name}_tops "${tops}" PARENT_SCOPE)
endfunction()

if(EXPECT STREQUAL "quiet")
  run(bare "")
  list(LENGTH bare_tops bare_count)
  if(bare_count EQUAL 0 AND NOT NOTHING_TO_SUPPRESS)
    message(FATAL_ERROR "${bare_log}\n${TOOL} without ${SUPPRESSIONS} reported nothing: the "
                        "run no longer shows the file at work")
  endif()
  run(suppressed ${SUPPRESSIONS})
  if(NOT suppressed_status EQUAL 0 OR suppressed_tops)
    message(FATAL_ERROR "${suppressed_log}\n${TOOL} with ${SUPPRESSIONS}: exit status "
                        "${suppressed_status}, reports at ${suppressed_tops}")
  endif()
  message(STATUS "${TOOL}: ${bare_count} reports without the file (at ${bare_tops}), none with it")
elseif(EXPECT STREQUAL "host-race")
  run(race ${SUPPRESSIONS} host-race)
  set(others ${race_tops})
  list(FILTER others EXCLUDE REGEX "${race_function}")
  if(NOT race_status EQUAL 99 OR NOT race_tops OR others)
    message(FATAL_ERROR "${race_log}\n${TOOL} with ${SUPPRESSIONS} on a race in the host's log "
                        "function: exit status ${race_status}, reports at '${race_tops}'; wanted "
                        "99 and reports in ${race_function} alone")
  endif()
  message(STATUS "${TOOL}: the host's race reported (at ${race_tops})")
else()
  message(FATAL_ERROR "run_thread_checker.cmake: EXPECT is quiet or host-race, not '${EXPECT}'")
endif()
