#!/usr/bin/env bash
# Builds everything and runs the whole test suite: the Linux build, then the Windows DLL under
# Wine. Both run even when the first fails; both summaries come last.
set -euo pipefail
cd "$(dirname "$0")/.."

summaries=()
failed=0
suite() {
  local name=$1
  shift
  local log status=0
  log=$(mktemp)
  "$@" 2>&1 | tee "$log" || status=$?
  local summary
  summary=$(awk '/^[0-9]+% tests passed|^GoogleTest cases under Wine/ {
                   printf "%s%s", (n++ ? "; " : ""), $0 }' "$log")
  summaries+=("$name: ${summary:-no test summary} (exit status $status)")
  rm -f "$log"
  [ "$status" -eq 0 ] || failed=1
}

suite Linux cmake --workflow --preset default
suite Windows ./scripts/test-windows.sh

echo
echo "== Summary"
printf '%s\n' "${summaries[@]}"
exit $failed
