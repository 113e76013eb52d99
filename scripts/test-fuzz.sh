#!/usr/bin/env bash
# test-fuzz.sh - the libFuzzer targets (fuzz/) for a bounded time each, one fuzzing process per
# core: plugin_fuzzer from the seed corpus in fuzz/corpus, token_fuzzer (authhost's token decoder
# and quoting) from the tokens of the golden vectors in tests/data/auth_token_vectors.txt. Fails
# on any finding: a broken invariant, a sanitizer report, a leak, a timeout or running out of
# memory.
#
#   QELVUX_FUZZ_SECONDS        fuzzing time of each plugin_fuzzer process (default 75)
#   QELVUX_FUZZ_TOKEN_SECONDS  fuzzing time of each token_fuzzer process (default 20)
#
# A finding is saved as build-fuzz/run/TARGET/crash-* (or leak-*, timeout-*, oom-*); replay it
#   build-fuzz/bin/TARGET FILE     (plugin_fuzzer: QELVUX_FUZZ_TRACE=1 names each call it makes)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/common.sh
need_packages cmake clang-14 libfuzzer-14-dev libclang-rt-14-dev python3

workers=$(cpu_count)

echo "--- building (fuzz workflow, clang-14); the seed corpus in step with fuzz/make_corpus.py and replayed ..."
run_logged build-fuzz/workflow.log cmake --workflow --preset fuzz

rm -rf build-fuzz/run
mkdir -p build-fuzz/run/plugin_fuzzer/corpus build-fuzz/run/token_fuzzer/corpus
cp fuzz/corpus/* build-fuzz/run/plugin_fuzzer/corpus/
# One seed a vector: its token field (the last), hex turned into bytes.
n=0
while read -r hex; do
  n=$((n + 1))
  escaped=""
  for ((i = 0; i < ${#hex}; i += 2)); do
    escaped+="\\x${hex:i:2}"
  done
  printf '%b' "$escaped" >"build-fuzz/run/token_fuzzer/corpus/vector-$n"
done < <(awk '!/^#/ && NF == 4 { print $4 }' tests/data/auth_token_vectors.txt)

report_pattern='^==[0-9]+==ERROR|runtime error:|invariant broken|ERROR: libFuzzer'
status=0

# fuzz TARGET SECONDS: runs the target from its corpus and prints its figure line.
fuzz() {
  local target=$1 seconds=$2
  local run=$PWD/build-fuzz/run/$target
  local seeds result=0
  seeds=$(find "$run/corpus" -type f | wc -l)
  echo "--- fuzzing $target: $workers processes, ${seconds} s each, from $seeds seeds ..."
  (
    cd "$run"
    ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
      ../../bin/"$target" -jobs="$workers" -workers="$workers" -max_total_time="$seconds" \
      -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$run/" corpus \
      >"$run/fuzz.log" 2>&1
  ) || result=$?

  local executions finished findings reports inputs
  executions=$(cat "$run"/fuzz-*.log 2>/dev/null |
    sed -n 's/^stat::number_of_executed_units: *\([0-9]*\)/\1/p' |
    awk '{ n += $1 } END { print n + 0 }')
  finished=$({ grep -l '^stat::number_of_executed_units' "$run"/fuzz-*.log 2>/dev/null || true; } |
    wc -l)
  findings=$(find "$run" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' \
    -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  reports=$({ grep -l -E "$report_pattern" "$run"/fuzz-*.log 2>/dev/null || true; } | wc -l)
  inputs=$(find "$run/corpus" -type f | wc -l)

  if [ "$result" -ne 0 ] || [ "$findings" -ne 0 ] || [ "$reports" -ne 0 ] ||
    [ "$finished" -ne "$workers" ]; then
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
  figure "fuzzing $target" "$executions executions in $workers processes x ${seconds} s, $findings findings; corpus $seeds seeds -> $inputs inputs"
}

fuzz plugin_fuzzer "${QELVUX_FUZZ_SECONDS:-75}"
fuzz token_fuzzer "${QELVUX_FUZZ_TOKEN_SECONDS:-20}"
exit "$status"
