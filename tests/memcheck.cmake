# memcheck.cmake - ctest -S script: every test labelled memcheck (each GoogleTest binary whole, in
# shards, and the C host) under valgrind memcheck, every process they start (authhost) traced
# too. Any memcheck error and any block left allocated at exit, of any kind, fails; the only
# suppressions are the dynamic loader's own blocks (.ci/valgrind.supp).
#
#   ctest -S tests/memcheck.cmake [-DBUILD=build] [-DJOBS=n]
#
# The test binaries define malloc themselves and forward to the C library's; with
# --soname-synonyms=somalloc=nouserintercepts valgrind leaves that definition in place, so the
# allocation-failure tests still inject their failures while memcheck watches every block.
get_filename_component(source "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
if(NOT BUILD)
  set(BUILD build)
endif()
if(NOT JOBS)
  cmake_host_system_information(RESULT JOBS QUERY NUMBER_OF_LOGICAL_CORES)
endif()
set(CTEST_SOURCE_DIRECTORY "${source}")
get_filename_component(CTEST_BINARY_DIRECTORY "${BUILD}" ABSOLUTE BASE_DIR "${source}")
find_program(CTEST_MEMORYCHECK_COMMAND valgrind REQUIRED)
set(CTEST_MEMORYCHECK_TYPE Valgrind)
set(CTEST_MEMORYCHECK_SUPPRESSIONS_FILE "${source}/.ci/valgrind.supp")
# One log per process: CTest's own log file would be shared by a test and every authhost it
# starts, each overwriting the last. This later --log-file wins, and the logs are read below.
set(logs "${CTEST_BINARY_DIRECTORY}/valgrind")
file(REMOVE_RECURSE "${logs}")
file(MAKE_DIRECTORY "${logs}")
string(JOIN " " CTEST_MEMORYCHECK_COMMAND_OPTIONS
  --tool=memcheck --error-exitcode=99 --leak-check=full --show-leak-kinds=all
  --errors-for-leak-kinds=all --soname-synonyms=somalloc=nouserintercepts
  --trace-children=yes --trace-children-skip=/bin/*,/usr/bin/* --child-silent-after-fork=yes
  "--log-file=${logs}/%p.log")

ctest_start(Experimental QUIET)
ctest_memcheck(INCLUDE_LABEL "^memcheck$" PARALLEL_LEVEL ${JOBS} RETURN_VALUE failed)

set(processes 0)
set(errors 0)
set(leaked 0)
set(allocations 0)
set(bad "")
file(GLOB process_logs "${logs}/*.log")
foreach(log IN LISTS process_logs)
  math(EXPR processes "${processes} + 1")
  file(STRINGS "${log}" summary REGEX "ERROR SUMMARY: [0-9,]+ errors")
  file(STRINGS "${log}" usage REGEX "total heap usage: [0-9,]+ allocs")
  file(STRINGS "${log}" left REGEX "(definitely lost|indirectly lost|possibly lost|still reachable): [0-9,]+ bytes")
  string(REGEX REPLACE ".*ERROR SUMMARY: ([0-9,]+) errors.*" "\\1" count "${summary}")
  string(REPLACE "," "" count "${count}")
  if(NOT count MATCHES "^[0-9]+$")
    list(APPEND bad "${log} (no summary: the process did not end normally)")
    continue()
  endif()
  math(EXPR errors "${errors} + ${count}")
  if(count GREATER 0)
    list(APPEND bad "${log}")
  endif()
  string(REGEX REPLACE ".*total heap usage: ([0-9,]+) allocs.*" "\\1" made "${usage}")
  string(REPLACE "," "" made "${made}")
  if(made MATCHES "^[0-9]+$")
    math(EXPR allocations "${allocations} + ${made}")
  endif()
  foreach(line IN LISTS left)
    string(REGEX REPLACE ".*: ([0-9,]+) bytes.*" "\\1" bytes "${line}")
    string(REPLACE "," "" bytes "${bytes}")
    math(EXPR leaked "${leaked} + ${bytes}")
  endforeach()
endforeach()
# The test cases the GoogleTest shards ran, from their own output.
file(GLOB analysis "${CTEST_BINARY_DIRECTORY}/Testing/Temporary/LastDynamicAnalysis_*.log")
set(cases 0)
foreach(file IN LISTS analysis)
  file(STRINGS "${file}" ran REGEX "^\\[==========\\] [0-9]+ tests? from .* ran\\.")
  foreach(line IN LISTS ran)
    string(REGEX REPLACE "^\\[==========\\] ([0-9]+) .*" "\\1" n "${line}")
    math(EXPR cases "${cases} + ${n}")
  endforeach()
  file(REMOVE "${file}")  # the next run's count starts from nothing
endforeach()
foreach(log IN LISTS bad)
  string(REGEX REPLACE " .*" "" file "${log}")
  file(STRINGS "${file}" head LIMIT_COUNT 60)
  list(JOIN head "\n" text)
  message("## ${log}\n${text}")
endforeach()
message("valgrind memcheck: ${processes} processes (${cases} test cases; authhost runs included), ${errors} errors, ${leaked} bytes left allocated at exit, ${allocations} allocations watched")
if(NOT failed EQUAL 0 OR bad OR processes EQUAL 0)
  message(FATAL_ERROR "memcheck: a failing test or a memcheck error")
endif()
