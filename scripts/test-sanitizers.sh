#!/usr/bin/env bash
# test-sanitizers.sh - the whole test suite twice: under AddressSanitizer with
# UndefinedBehaviorSanitizer and LeakSanitizer (preset asan), and under ThreadSanitizer (preset
# tsan, which runs the concurrency stress test too). Fails on a failing test and on any sanitizer
# report, also one from a child process (authhost) whose test only looked at its exit status.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/common.sh
# gcc's sanitizer runtimes come with g++; nothing else is needed.
need_packages cmake g++ libgtest-dev nlohmann-json3-dev

failed=0
run_preset() {
  local preset=$1 label=$2 dir=build-$1
  local reports=$PWD/$dir/sanitizer-reports log=$dir/workflow.log
  rm -rf "$reports"
  mkdir -p "$reports"
  echo "--- $label: building and running the suite ($preset workflow) ..."
  # Reports go to files, one per process, so none is lost in a child's captured output; the
  # test presets add their own options to these.
  local status=0
  ASAN_OPTIONS="log_path=$reports/asan" UBSAN_OPTIONS="log_path=$reports/ubsan" \
    TSAN_OPTIONS="log_path=$reports/tsan" \
    run_logged "$log" cmake --workflow --preset "$preset" || status=$?
  local summary count
  summary=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" || echo "no test summary")
  count=$(find "$reports" -type f | wc -l)
  if [ "$count" -ne 0 ]; then
    echo "sanitizer reports in $reports:"
    find "$reports" -type f -exec sh -c 'echo "## $1"; head -n 40 "$1"' sh {} \;
  fi
  figure "$label" "$summary; $count sanitizer reports"
  [ "$status" -eq 0 ] && [ "$count" -eq 0 ]
}

run_preset asan "ASan+UBSan+LSan" || failed=1
run_preset tsan "TSan" || failed=1
exit "$failed"
