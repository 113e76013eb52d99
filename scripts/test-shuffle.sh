#!/usr/bin/env bash
# test-shuffle.sh - the shuffle workflow: builds build/ and runs every GoogleTest binary whole,
# shuffled and repeated, once per seed (CTest label shuffle; seeds and repetitions are the cache
# variables QELVUX_SHUFFLE_SEEDS and QELVUX_SHUFFLE_REPEAT, which the process-test binaries
# lower). A failing run shows its command, which replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/common.sh
need_packages cmake g++ libgtest-dev nlohmann-json3-dev

log=build/shuffle.log
status=0
run_logged "$log" cmake --workflow --preset shuffle || status=$?
runs=$(sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$log")
failed=$(sed -n 's/.* \([0-9]*\) tests failed out of .*/\1/p' "$log")
# Each binary with its repetitions, from the commands CTest runs.
command='s|.*Test command: .*/\([^/ ]*\) "--gtest_shuffle" "--gtest_repeat=\([0-9]*\)".*|\1 x\2|p'
binaries=$(QELVUX_WHOLE_BINARY_RUNS=1 ctest --test-dir build -N -V -L '^shuffle$' |
  sed -n "$command" | sort -u | paste -sd, -)
seeds=$(sed -n 's/^QELVUX_SHUFFLE_SEEDS:[A-Z]*=//p' build/CMakeCache.txt | tr ';' ',')
passed=$((${runs:-0} - ${failed:-0}))
text="${binaries:-no binaries}, whole and shuffled, for seeds $seeds"
figure "Shuffle" "$text: $passed/${runs:-0} runs passed"
exit "$status"
