#!/usr/bin/env bash
# test-valgrind.sh - builds build/ and runs every test labelled memcheck (each GoogleTest binary
# whole, in shards, and the C host) under valgrind memcheck through CTest, every authhost process
# they start traced too: tests/memcheck.cmake says what fails.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/common.sh
need_packages cmake g++ libgtest-dev nlohmann-json3-dev valgrind

echo "--- building (default preset) ..."
run_logged build/build.log cmake --workflow --preset build
QELVUX_WHOLE_BINARY_RUNS=1 run_logged build/memcheck.log ctest -S tests/memcheck.cmake -DJOBS="$(cpu_count)" || status=$?
figure "valgrind memcheck" "$(sed -n 's/^valgrind memcheck: //p' build/memcheck.log | grep . || echo "not run")"
exit "${status:-0}"
