#!/usr/bin/env bash
# test-fuzz.sh - the libFuzzer target (fuzz/) for a bounded time, one fuzzing process per core,
# starting from the seed corpus in fuzz/corpus. Fails on any finding: a broken invariant, a
# sanitizer report, a leak, a timeout or running out of memory.
#
#   QELVUX_FUZZ_SECONDS  fuzzing time of each process (default 75)
#
# A finding is saved as build-fuzz/run/crash-* (or leak-*, timeout-*, oom-*); replay it with
#   build-fuzz/bin/plugin_fuzzer FILE        (QELVUX_FUZZ_TRACE=1 names each call it decodes to)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/common.sh
need_packages cmake clang-14 libfuzzer-14-dev libclang-rt-14-dev

seconds=${QELVUX_FUZZ_SECONDS:-75}
workers=$(cpu_count)

echo "--- building (fuzz preset, clang-14) ..."
mkdir -p build-fuzz
cmake --preset fuzz >build-fuzz/configure.log 2>&1 || {
  cat build-fuzz/configure.log
  exit 1
}
cmake --build --preset fuzz --target plugin_fuzzer -j "$(cpu_count)" >build-fuzz/build.log 2>&1 || {
  cat build-fuzz/build.log
  exit 1
}

run=$PWD/build-fuzz/run
rm -rf "$run"
mkdir -p "$run/corpus"
cp fuzz/corpus/* "$run/corpus/"
seeds=$(find "$run/corpus" -type f | wc -l)

echo "--- fuzzing: $workers processes, ${seconds} s each ..."
status=0
(
  cd "$run"
  ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ../bin/plugin_fuzzer -jobs="$workers" -workers="$workers" -max_total_time="$seconds" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$run/" corpus \
    >"$run/fuzz.log" 2>&1
) || status=$?

report_pattern='^==[0-9]+==ERROR|runtime error:|invariant broken|ERROR: libFuzzer'
executions=$(cat "$run"/fuzz-*.log 2>/dev/null |
  sed -n 's/^stat::number_of_executed_units: *\([0-9]*\)/\1/p' | awk '{ n += $1 } END { print n + 0 }')
finished=$({ grep -l '^stat::number_of_executed_units' "$run"/fuzz-*.log 2>/dev/null || true; } | wc -l)
findings=$(find "$run" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
  -o -name 'oom-*' \) | wc -l)
reports=$({ grep -l -E "$report_pattern" "$run"/fuzz-*.log 2>/dev/null || true; } | wc -l)
inputs=$(find "$run/corpus" -type f | wc -l)

if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ] || [ "$reports" -ne 0 ] || [ "$finished" -ne "$workers" ]; then
  for log in "$run"/fuzz-*.log; do
    if grep -q -E "$report_pattern" "$log"; then
      echo "## $log"
      grep -v -E '^#[0-9]+|^"|NEW_FUNC' "$log" | head -n 60
    fi
  done
  find "$run" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
    -o -name 'oom-*' \) -exec echo "finding saved: {}" \;
  status=1
fi
figure "fuzzing" "$executions executions in $workers processes x ${seconds} s, $findings findings; corpus $seeds seeds -> $inputs inputs"
exit "$status"
