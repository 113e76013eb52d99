#!/usr/bin/env bash
# test-sanitizers.sh - the asan workflow (AddressSanitizer, UndefinedBehaviorSanitizer,
# LeakSanitizer) and the tsan workflow (ThreadSanitizer, with the concurrency stress test). Each
# fails on a failing test and on any sanitizer report, also one from a child process (authhost)
# whose test only looked at its exit status: the CTest test SanitizerReports.count.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/common.sh
# gcc's sanitizer runtimes come with g++; nothing else is needed.
need_packages cmake g++ libgtest-dev nlohmann-json3-dev

failed=0
for preset in asan tsan; do
  label=$([ "$preset" = asan ] && echo "ASan+UBSan+LSan" || echo "TSan")
  log=build-$preset/workflow.log
  echo "--- $label: building and running the suite ($preset workflow) ..."
  status=0
  run_logged "$log" cmake --workflow --preset "$preset" || status=$?
  summary=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" || echo "no test summary")
  # A file that holds only LeakSanitizer's notice of a thread it could not stop is not a report
  # (tests/sanitizer_reports.cmake says why).
  count=$(find "build-$preset/sanitizer-reports" -type f -exec grep -l -v -E \
            '^(==[0-9]+==Running thread [0-9]+ was not suspended\. False leaks are possible\.)?$' \
            {} + 2>/dev/null | wc -l)
  figure "$label" "$summary; $count sanitizer reports"
  [ "$status" -eq 0 ] && [ "$count" -eq 0 ] || failed=1
done
exit "$failed"
