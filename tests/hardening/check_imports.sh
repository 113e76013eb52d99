#!/usr/bin/env bash
# check_imports.sh - the undefined dynamic symbols of a built shared library, against an
# allow-list: the library may call the C runtime's allocation, copy and formatting functions and
# nothing that reads the environment, a file or anything else.
#
# Usage: check_imports.sh LIBRARY ALLOW_LIST [--expect SYMBOL...]
#   --expect  succeed only when every SYMBOL named is reported as not allowed (the check's own
#             test on a library that imports them)
set -uo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 LIBRARY ALLOW_LIST [--expect SYMBOL...]" >&2
  exit 2
fi
library=$1
allow_list=$2
shift 2
expected=()
if [ $# -gt 0 ]; then
  if [ "$1" != "--expect" ] || [ $# -lt 2 ]; then
    echo "usage: $0 LIBRARY ALLOW_LIST [--expect SYMBOL...]" >&2
    exit 2
  fi
  shift
  expected=("$@")
fi
command -v readelf >/dev/null || { echo "readelf not found (binutils)" >&2; exit 2; }
[ -f "$library" ] || { echo "no such library: $library" >&2; exit 2; }
[ -f "$allow_list" ] || { echo "no such allow-list: $allow_list" >&2; exit 2; }

# Undefined symbols, version suffix dropped.
imports=$(readelf -W --dyn-syms "$library" |
  awk '$7 == "UND" && $8 != "" { sub(/@.*/, "", $8); print $8 }' | sort -u)
allowed=$(sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' "$allow_list" | sort -u)
if [ -z "$imports" ]; then
  echo "$library: no undefined dynamic symbols found; is it a shared library?" >&2
  exit 2
fi
refused=$(comm -23 <(printf '%s\n' "$imports") <(printf '%s\n' "$allowed"))

if [ ${#expected[@]} -gt 0 ]; then
  status=0
  for symbol in "${expected[@]}"; do
    if grep -qx -- "$symbol" <<<"$refused"; then
      echo "caught as expected: imports $symbol"
    else
      echo "FAIL: an import of $symbol was not reported (reported: $(tr '\n' ' ' <<<"$refused"))"
      status=1
    fi
  done
  exit $status
fi

if [ -n "$refused" ]; then
  while read -r symbol; do
    echo "FAIL: imports $symbol, which is not in $(basename "$allow_list")"
  done <<<"$refused"
  exit 1
fi
echo "$library: imports only allowed symbols: $(tr '\n' ' ' <<<"$imports")"
