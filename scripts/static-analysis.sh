#!/usr/bin/env bash
# static-analysis.sh - the static-analysis workflow: clang-tidy (bugprone-*, cert-*; .clang-tidy)
# and cppcheck (warning, style, performance, portability; .ci/cppcheck.supp) on every source as
# it compiles, fuzz/ and bench/ included, from a clean build (a changed .clang-tidy recompiles
# nothing), then cppcheck on the Windows-only sources (CTest label static-analysis). Zero
# findings allowed.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/common.sh
need_packages cmake clang-14 clang-tidy cppcheck libgtest-dev nlohmann-json3-dev libbenchmark-dev \
  libfuzzer-14-dev libclang-rt-14-dev git

# A folder configured with another compiler cannot take this preset's clang.
rm -rf build-static
mkdir -p build-static
log=build-static/workflow.log
status=0
echo "--- clang-tidy and cppcheck over every target (static-analysis workflow) ..."
# -k for make: one run names the findings of every target, not only of the first.
MAKEFLAGS=k run_logged "$log" cmake --workflow --preset static-analysis || status=1
sources=$(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' build-static/compile_commands.json | sort -u | wc -l)
tests=build-static/Testing/Temporary/LastTest.log
windows=$(sed -n 's/^cppcheck of the Windows-only sources: \([0-9]*\) files$/\1/p' "$tests" || true)
# clang-tidy names its check in lower case with a dash, cppcheck its id in camel case, the
# compiler its flag ([-W...]). A header's finding stands once for each file that includes it.
tidy=$(grep -E '^[^ ]+:[0-9]+:[0-9]+: (warning|error): .*\[[a-z]+-[^]]*\]$' "$log" |
  sort -u | grep -c . || true)
cppcheck=$(cat "$log" "$tests" 2>/dev/null |
  grep -E '^[^ ]+:[0-9]+:[0-9]+: [a-z]+: .*\[[A-Za-z0-9_]+\]$' | sort -u | grep -c . || true)
figure "clang-tidy (bugprone-*, cert-*)" "$sources sources, $tidy findings"
figure "cppcheck" "$((sources + ${windows:-0})) sources, $cppcheck findings"
exit "$status"
