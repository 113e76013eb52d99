#!/usr/bin/env bash
# Cross-builds QELVUXAUTH64.dll and the test suite for Windows and runs the suite under Wine,
# twice: with clang and lld (preset windows-clang, the compiler of the release, with PDBs) and
# with MinGW-w64's GCC (preset windows), so that the code stays portable between the two.
# Installs the cross compilers, Wine and the GoogleTest sources first when they are missing (CI
# runs as root).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib/common.sh
. scripts/lib/common.sh
need_packages cmake g++-mingw-w64-x86-64-posix clang-14 lld-14 llvm-14 wine64 wine googletest \
  nlohmann-json3-dev

status=0
for preset in windows-clang windows; do
  cmake --workflow --preset "$preset" || status=$?
  # Each test binary is one CTest test under Wine; say how many cases ran inside them.
  log=build-$preset/Testing/Temporary/LastTest.log
  if [ -f "$log" ]; then
    awk -v preset="$preset" '/^\[  PASSED  \] [0-9]+ tests?\./ {passed += $4}
         /^\[  FAILED  \] [0-9]+ tests?, listed below/ {failed += $4}
         END {printf "GoogleTest cases under Wine (%s): %d passed, %d failed\n", preset, passed,
              failed}' "$log"
  fi
done
exit $status
