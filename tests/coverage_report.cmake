# coverage_report.cmake - line and branch coverage of plugin/ over the whole suite of a coverage
# build, read with gcovr. MODE=clear drops the counts of an earlier run before the tests; MODE=report,
# after them, prints the table and fails below 100% of lines or of branches. A line or branch
# that no caller can reach may be excluded with a gcovr marker in the source, but only with its
# reason on the same line ("// GCOVR_EXCL_BR_LINE: why no caller reaches it"); a marker without
# one fails too. Run from the source folder: -DBUILD=... -DGCOVR=... -DJOBS=...
if(MODE STREQUAL "clear")
  file(GLOB_RECURSE counts "${BUILD}/*.gcda")
  if(counts)
    file(REMOVE ${counts})
  endif()
  return()
endif()

file(GLOB_RECURSE sources plugin/*)
set(exclusions 0)
set(unjustified "")
foreach(source IN LISTS sources)
  file(STRINGS "${source}" markers REGEX "(GCOVR|LCOV)_EXCL")
  foreach(marker IN LISTS markers)
    math(EXPR exclusions "${exclusions} + 1")
    if(NOT marker MATCHES "(GCOVR|LCOV)_EXCL_[A-Z_]+: [^ ].........")
      string(APPEND unjustified "\n${source}: ${marker}")
    endif()
  endforeach()
endforeach()

execute_process(COMMAND "${GCOVR}" -r . --filter plugin/ --branches -j ${JOBS} "${BUILD}")
# gcovr removes its output path before writing: a file of ours, never /dev/null.
execute_process(COMMAND "${GCOVR}" -r . --filter plugin/ --print-summary -j ${JOBS}
                        --fail-under-line 100 --fail-under-branch 100
                        -o "${BUILD}/coverage-summary.txt" "${BUILD}"
                OUTPUT_VARIABLE summary RESULT_VARIABLE status)
string(REGEX MATCH "lines: [^\n]*" lines "${summary}")
string(REGEX MATCH "branches: [^\n]*" branches "${summary}")
string(REPLACE "lines: " "" lines "${lines}")
string(REPLACE "branches: " "" branches "${branches}")
message("coverage of plugin/: lines ${lines}, branches ${branches}, ${exclusions} exclusions")
if(unjustified)
  message(FATAL_ERROR "coverage exclusions without a reason:${unjustified}")
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "coverage of plugin/ below 100% of lines or branches")
endif()
