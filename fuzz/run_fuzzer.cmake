# run_fuzzer.cmake - one libFuzzer target for a bounded time, WORKERS processes, from a fresh copy
# of its seeds. Fails on any finding: a broken invariant, a sanitizer report, a leak, a timeout,
# running out of memory, or a process that did not finish. A finding is kept as RUN/crash-* (or
# leak-*, timeout-*, oom-*); replay it with `FUZZER FILE`.
#   cmake -DFUZZER=bin/plugin_fuzzer -DRUN=DIR -DSECONDS=75 [-DSECONDS_VARIABLE=NAME]
#         [-DMAX_LEN=bytes] [-DSEEDS=folder|folder...] [-DPYTHON=python3 -DSEED_SCRIPT=script.py [-DSEED_INPUT=file]]
#         -P run_fuzzer.cmake
# One process per CPU; the environment variable SECONDS_VARIABLE names, when set, overrides SECONDS.
cmake_minimum_required(VERSION 3.25)
get_filename_component(target ${FUZZER} NAME)
# nproc counts the CPUs this process may run on, which a taskset or a container narrows.
execute_process(COMMAND nproc OUTPUT_VARIABLE WORKERS OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE counted)
if(NOT counted EQUAL 0 OR NOT WORKERS MATCHES "^[1-9][0-9]*$")
  cmake_host_system_information(RESULT WORKERS QUERY NUMBER_OF_LOGICAL_CORES)
endif()
if(SECONDS_VARIABLE AND DEFINED ENV{${SECONDS_VARIABLE}})
  set(SECONDS $ENV{${SECONDS_VARIABLE}})
endif()

file(REMOVE_RECURSE ${RUN})
file(MAKE_DIRECTORY ${RUN}/corpus)
# SEEDS: folders, separated by "|".
string(REPLACE "|" ";" seed_folders "${SEEDS}")
foreach(folder IN LISTS seed_folders)
  file(COPY ${folder}/ DESTINATION ${RUN}/corpus)
endforeach()
if(SEED_SCRIPT)
  execute_process(COMMAND ${PYTHON} ${SEED_SCRIPT} ${SEED_INPUT} ${RUN}/corpus
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${SEED_SCRIPT} failed (${result})")
  endif()
endif()
file(GLOB seeds ${RUN}/corpus/*)
list(LENGTH seeds seed_count)

set(ENV{ASAN_OPTIONS} "detect_leaks=1:halt_on_error=1")
set(ENV{UBSAN_OPTIONS} "halt_on_error=1:print_stacktrace=1")
# MAX_LEN, when given, caps the inputs (and cuts longer seeds to it).
set(length_limit "")
if(MAX_LEN)
  set(length_limit -max_len=${MAX_LEN})
endif()
execute_process(
  COMMAND ${FUZZER} -jobs=${WORKERS} -workers=${WORKERS} -max_total_time=${SECONDS} -timeout=10
          ${length_limit}
          -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=${RUN}/ corpus
  WORKING_DIRECTORY ${RUN} OUTPUT_FILE ${RUN}/fuzz.log ERROR_FILE ${RUN}/fuzz.log
  RESULT_VARIABLE result)

set(report_pattern "^==[0-9]+==ERROR|runtime error:|invariant broken|ERROR: libFuzzer")
file(GLOB logs ${RUN}/fuzz-*.log)
set(executions 0)
set(finished 0)
set(reports 0)
foreach(log IN LISTS logs)
  file(STRINGS ${log} stats REGEX "^stat::number_of_executed_units:")
  if(stats)
    string(REGEX MATCH "[0-9]+" units "${stats}")
    math(EXPR executions "${executions} + ${units}")
    math(EXPR finished "${finished} + 1")
  endif()
  file(STRINGS ${log} found REGEX "${report_pattern}")
  if(found)
    math(EXPR reports "${reports} + 1")
    file(STRINGS ${log} lines REGEX "^[^#\"]" LIMIT_COUNT 60)
    list(JOIN lines "\n" text)
    message("## ${log}\n${text}")
  endif()
endforeach()
file(GLOB findings ${RUN}/crash-* ${RUN}/leak-* ${RUN}/timeout-* ${RUN}/oom-*)
list(LENGTH findings finding_count)
foreach(finding IN LISTS findings)
  message("finding saved: ${finding}")
endforeach()
file(GLOB inputs ${RUN}/corpus/*)
list(LENGTH inputs input_count)

message("fuzzing ${target}: ${executions} executions in ${WORKERS} processes x ${SECONDS} s, "
        "${finding_count} findings; corpus ${seed_count} seeds -> ${input_count} inputs")
if(NOT result EQUAL 0 OR finding_count GREATER 0 OR reports GREATER 0
   OR NOT finished EQUAL WORKERS)
  message(FATAL_ERROR "${target}: exit status ${result}, ${finding_count} findings, ${reports} "
                      "logs with a report, ${finished} of ${WORKERS} processes finished "
                      "(logs in ${RUN})")
endif()
