#!/usr/bin/env bash
# test-coverage.sh - line and branch coverage of plugin/ over the whole test suite (gcc
# --coverage, read with gcovr). Fails below 100% of lines or of branches. A line or branch that
# no caller can reach may be excluded with a gcovr marker in the source, but only with its reason
# on the same line ("// GCOVR_EXCL_BR_LINE: why no caller reaches it"); a marker without one
# fails too.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/common.sh
need_packages cmake g++ libgtest-dev nlohmann-json3-dev gcovr

dir="build-coverage"
echo "--- building and running the suite (coverage workflow) ..."
# Counts of an earlier run would add up with this one.
[ ! -d "$dir" ] || find "$dir" -name '*.gcda' -delete
if ! run_logged "$dir/workflow.log" cmake --workflow --preset coverage; then
  echo "the build or the suite failed; coverage is not measured" >&2
  exit 1
fi

status=0
markers=$(grep -rn -E '(GCOVR|LCOV)_EXCL' plugin/ || true)
unjustified=$(printf '%s\n' "$markers" | grep -v -E '(GCOVR|LCOV)_EXCL_[A-Z_]+: [^ ].{9,}' | grep . || true)
if [ -n "$unjustified" ]; then
  echo "coverage exclusions without a reason:"
  printf '%s\n' "$unjustified"
  status=1
fi
exclusions=$(printf '%s\n' "$markers" | grep -c . || true)

gcovr -r . --filter 'plugin/' --branches -j "$(cpu_count)" "$dir"
# gcovr removes its output path before writing: a file of ours, never /dev/null.
summary=$(gcovr -r . --filter 'plugin/' --print-summary -j "$(cpu_count)" \
  --fail-under-line 100 --fail-under-branch 100 -o "$dir/coverage-summary.txt" "$dir") || status=1
lines=$(printf '%s\n' "$summary" | sed -n 's/^lines: \(.*\)/\1/p')
branches=$(printf '%s\n' "$summary" | sed -n 's/^branches: \(.*\)/\1/p')
figure "coverage of plugin/" "lines ${lines:-?}, branches ${branches:-?}, $exclusions exclusions"
exit "$status"
