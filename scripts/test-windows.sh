#!/usr/bin/env bash
# Cross-builds QELVUXAUTH64.dll and the test suite with MinGW-w64 and runs the suite under Wine.
# Installs the cross compiler, Wine and the GoogleTest sources first when they are missing (CI
# runs as root).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib/common.sh
. scripts/lib/common.sh
need_packages cmake g++-mingw-w64-x86-64-posix wine64 wine googletest nlohmann-json3-dev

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
