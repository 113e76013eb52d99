#!/usr/bin/env bash
# Cross-builds QELVUXAUTH64.dll and the test suite with MinGW-w64 and runs the suite under Wine.
# Installs the cross compiler and Wine first when they are missing (CI runs as root).
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-x86-64-posix)
if [ ! -x /usr/lib/wine/wine64 ] && ! command -v wine64 >/dev/null; then
  need+=(wine64 wine)
fi
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "test-windows.sh: missing ${need[*]}; install them with apt-get as root" >&2
    exit 1
  fi
  echo "test-windows.sh: installing ${need[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

status=0
cmake --workflow --preset windows || status=$?

# Each test binary is one CTest test under Wine; say how many cases ran inside them.
log=build-windows/Testing/Temporary/LastTest.log
if [ -f "$log" ]; then
  awk '/^\[  PASSED  \] [0-9]+ tests?\./ {passed += $4}
       /^\[  FAILED  \] [0-9]+ tests?, listed below/ {failed += $4}
       END {printf "GoogleTest cases under Wine: %d passed, %d failed\n", passed, failed}' "$log"
fi
exit $status
