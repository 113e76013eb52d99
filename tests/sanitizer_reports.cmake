# sanitizer_reports.cmake - the sanitizer reports of a test run, one file per process (the asan
# and tsan test presets point log_path into REPORTS). MODE=clear empties the folder before the
# tests; MODE=count, after them, shows the start of every report and fails if there is one.
if(MODE STREQUAL "clear")
  file(REMOVE_RECURSE "${REPORTS}")
  file(MAKE_DIRECTORY "${REPORTS}")
  return()
endif()
file(GLOB reports "${REPORTS}/*")
list(LENGTH reports count)
foreach(report IN LISTS reports)
  file(STRINGS "${report}" lines LIMIT_COUNT 40)
  list(JOIN lines "\n" text)
  message("## ${report}\n${text}")
endforeach()
message("sanitizer reports: ${count}")
if(count GREATER 0)
  message(FATAL_ERROR "${count} sanitizer reports in ${REPORTS}")
endif()
