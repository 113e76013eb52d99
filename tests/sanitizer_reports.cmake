# sanitizer_reports.cmake - the sanitizer reports of a test run, one file per process (the asan
# and tsan test presets point log_path into REPORTS). MODE=clear empties the folder before the
# tests; MODE=count, after them, shows the start of every report and fails if there is one.
if(MODE STREQUAL "clear")
  file(REMOVE_RECURSE "${REPORTS}")
  file(MAKE_DIRECTORY "${REPORTS}")
  return()
endif()
file(GLOB reports "${REPORTS}/*")
set(count 0)
foreach(report IN LISTS reports)
  file(STRINGS "${report}" lines LIMIT_COUNT 40)
  list(JOIN lines "\n" text)
  # LeakSanitizer's notice that a thread started or ended while it stopped the world: a leak it
  # then finds is a report of its own, so the notice alone is not one.
  set(findings "${lines}")
  list(FILTER findings EXCLUDE REGEX
       "^==[0-9]+==Running thread [0-9]+ was not suspended\\. False leaks are possible\\.$")
  list(FILTER findings EXCLUDE REGEX "^[ \t]*$")
  if(findings)
    math(EXPR count "${count} + 1")
    message("## ${report}\n${text}")
  else()
    message("## ${report} (a notice, not a report)\n${text}")
  endif()
endforeach()
message("sanitizer reports: ${count}")
if(count GREATER 0)
  message(FATAL_ERROR "${count} sanitizer reports in ${REPORTS}")
endif()
