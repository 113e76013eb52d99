#!/usr/bin/env bash
# test-instructions.sh - the instructions workflow: builds build/ and counts the instructions of
# every handshake case's connection through the plug-in and both floors under callgrind, twice
# (CTest label instructions, bench/instruction_budget.cmake): the counts must repeat and each
# plug-in/floor ratio stay within bench/instruction_budget.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/common.sh
need_packages cmake g++ libgtest-dev nlohmann-json3-dev valgrind

log=build/instructions.log
status=0
run_logged "$log" cmake --workflow --preset instructions || status=$?
# The budget test's table, without the test number CTest puts before each line of its output.
table=$(sed -n 's/^[0-9]*: //p' "$log" | sed -n '/^case  /,/^instructions: /p')
echo "${table%$'\n'instructions: *}"
figure "Instructions" "$(sed -n 's/^instructions: //p' <<<"$table" | grep . || echo "not counted")"
exit "$status"
