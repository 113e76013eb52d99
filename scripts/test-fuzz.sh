#!/usr/bin/env bash
# test-fuzz.sh - the fuzz workflow (clang-14, libFuzzer with ASan and UBSan): the seed corpus
# checked and replayed, then each fuzzer for a bounded time on every CPU (CTest label fuzzing,
# fuzz/run_fuzzer.cmake says what fails). QELVUX_FUZZ_SECONDS and QELVUX_FUZZ_TOKEN_SECONDS set
# the seconds of each plugin_fuzzer and token_fuzzer process (75 and 20),
# QELVUX_FUZZ_AUTHHOST_SECONDS those of image_fuzzer, report_fuzzer and input_fuzzer (15 each).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/common.sh
need_packages cmake clang-14 libfuzzer-14-dev libclang-rt-14-dev python3

status=0
echo "--- building and fuzzing (fuzz workflow) ..."
run_logged build-fuzz/workflow.log cmake --workflow --preset fuzz || status=$?
sed -n 's/^\(fuzzing [a-z_]*\): /\1\t/p' build-fuzz/Testing/Temporary/LastTest.log 2>/dev/null |
  while IFS=$'\t' read -r name text; do figure "$name" "$text"; done
exit "$status"
