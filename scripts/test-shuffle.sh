#!/usr/bin/env bash
# test-shuffle.sh - the shuffle workflow: builds build/ and runs every GoogleTest binary whole,
# shuffled and repeated, once per seed (CTest label shuffle; seeds and repetitions are the cache
# variables QELVUX_SHUFFLE_SEEDS and QELVUX_SHUFFLE_REPEAT). A failing run shows its command,
# which replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/common.sh
need_packages cmake g++ libgtest-dev nlohmann-json3-dev

log=build/shuffle.log
status=0
run_logged "$log" cmake --workflow --preset shuffle || status=$?
runs=$(sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$log")
failed=$(sed -n 's/.* \([0-9]*\) tests failed out of .*/\1/p' "$log")
names=$(sed -n 's/.* Test *#[0-9]*: \([^ ]*\)\.shuffled\.seed.*/\1/p' "$log" | sort -u | paste -sd, -)
cache() { sed -n "s/^$1:[A-Z]*=//p" build/CMakeCache.txt; }
figure "Shuffle" "${names:-no binaries} whole, shuffled x$(cache QELVUX_SHUFFLE_REPEAT) for seeds $(cache QELVUX_SHUFFLE_SEEDS | tr ';' ','): $((${runs:-0} - ${failed:-0}))/${runs:-0} runs passed"
exit "$status"
