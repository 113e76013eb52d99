#!/usr/bin/env bash
# test-coverage.sh - the coverage workflow: builds with gcc --coverage and runs the whole suite;
# its last test, Coverage.report (tests/coverage_report.cmake), prints the table of plugin/ and
# fails below 100% of lines or of branches, or on an exclusion marker without its reason.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/common.sh
need_packages cmake g++ libgtest-dev nlohmann-json3-dev gcovr

status=0
echo "--- building and running the suite (coverage workflow) ..."
run_logged build-coverage/workflow.log cmake --workflow --preset coverage || status=$?
tests=build-coverage/Testing/Temporary/LastTest.log
grep -h -E '^(File |plugin/|TOTAL )' "$tests" 2>/dev/null || true
figure "coverage of plugin/" "$(sed -n 's/^coverage of plugin\/: //p' "$tests" 2>/dev/null | grep . || echo "not measured")"
exit "$status"
