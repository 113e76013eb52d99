#!/usr/bin/env bash
# The release check: the CTest tests of label `release` (tests/release/, one per check; the
# table is tests/release/CMakeLists.txt), through the `release` test preset. Their fixture runs
# ./scripts/release.sh once in a clone of this commit; one check builds it again on a tmpfs under
# a folder named with a space and a non-ASCII letter, with a configured HOME, verifying a signed
# copy, and every file of dist/ must be the same; the others check what ships as an
# administrator gets it (see docs/release.md). A check that failed can then be read again alone:
#   ctest --preset release -R release.NAME
#
# Usage: scripts/test-release.sh
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib/common.sh
. scripts/lib/common.sh

need_packages lintian checksec dpkg-dev unzip wine64 wine qemu-user binutils python3 \
  osslsigncode gnupg openssl rpm rpmlint cpio \
  binutils-mingw-w64-x86-64 llvm-14 git cmake g++ libgtest-dev

started=$SECONDS
state=build/release-check
run_logged build/release-configure.log cmake --preset default
# A fresh dist/ for every run of the whole check.
if mountpoint -q "$state/x é" 2>/dev/null; then umount "$state/x é"; fi
rm -rf "$state"
status=0
ctest --preset release || status=$?

if [ -f "$state/figures" ]; then
  while IFS='|' read -r name value; do
    figure "$name" "$value"
  done <"$state/figures"
fi
figure "release check" "$((SECONDS - started)) s"
problems=0
[ ! -f "$state/failures.log" ] || problems=$(wc -l <"$state/failures.log")
# A check that stopped before naming what it found is one problem.
[ "$status" -eq 0 ] || [ "$problems" -gt 0 ] || problems=1
echo "== reproducible release: $(cat "$state/compared" 2>/dev/null || echo 0) files in dist/" \
     "alike in two builds, $problems problems"
[ "$status" -eq 0 ] && [ "$problems" -eq 0 ]
