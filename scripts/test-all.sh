#!/usr/bin/env bash
# Builds everything and runs the whole test suite: the Linux build and its instruction counts, a
# packager's plain Release build, the Windows DLL under Wine, the arm64 and s390x builds under
# qemu, then the sanitizer,
# valgrind, fuzzing, coverage and static-analysis steps and the release check. Every step runs
# even when an earlier one fails; their figures come last.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib/common.sh
. scripts/lib/common.sh
# The authhost tests read --json with nlohmann-json; the thread-checker tests run valgrind.
need_packages nlohmann-json3-dev valgrind

summaries=()
failed=0
suite() {
  local name=$1
  shift
  local log status=0 start=$SECONDS
  log=$(mktemp)
  "$@" 2>&1 | tee "$log" || status=$?
  local summary
  summary=$(awk '/^[0-9]+% tests passed|^GoogleTest cases under Wine|^== [^:]+: / {
                   sub(/^== /, ""); printf "%s%s", (n++ ? "; " : ""), $0 }' "$log")
  summaries+=("$name: ${summary:-no test summary} (exit status $status, $((SECONDS - start)) s)")
  rm -f "$log"
  [ "$status" -eq 0 ] || failed=1
}

suite Linux cmake --workflow --preset default
suite Packager ./scripts/test-packager-build.sh
suite Shuffle ./scripts/test-shuffle.sh
suite Instructions ./scripts/test-instructions.sh
suite Windows ./scripts/test-windows.sh
suite arm64 ./scripts/test-cross.sh aarch64
suite s390x ./scripts/test-cross.sh s390x
suite Sanitizers ./scripts/test-sanitizers.sh
suite Valgrind ./scripts/test-valgrind.sh
suite Fuzzing ./scripts/test-fuzz.sh
suite Coverage ./scripts/test-coverage.sh
suite StaticAnalysis ./scripts/static-analysis.sh
suite Release ./scripts/test-release.sh

echo
echo "== Summary"
printf '%s\n' "${summaries[@]}"
exit $failed
