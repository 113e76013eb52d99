#!/usr/bin/env bash
# test-packager-build.sh - what a packager does first, with no preset: a plain
# `cmake -DCMAKE_BUILD_TYPE=Release -DQELVUX_BUILD_TESTS=ON` configure, build, `ctest` and
# `cmake --install` with DESTDIR, then the installed authhost's demo. A plain configure does not
# make warnings errors, so the build must pass whatever a compiler warns; this step still fails on
# any warning in the build's log, built from scratch so that none hides in an unchanged object.
#
# Usage: scripts/test-packager-build.sh [BUILD_TYPE]   (Release unless named: Debug, ...)
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib/common.sh
. scripts/lib/common.sh
need_packages cmake g++ libgtest-dev nlohmann-json3-dev valgrind

type=${1:-Release}
build=build-packager-${type,,}
stage=$build/stage
started=$SECONDS

run_logged "$build/configure.log" cmake -S . -B "$build" -DCMAKE_BUILD_TYPE="$type" \
  -DQELVUX_BUILD_TESTS=ON -DCMAKE_INSTALL_PREFIX=/usr
run_logged "$build/build.log" cmake --build "$build" --clean-first
warnings=$(grep -c 'warning:' "$build/build.log" || true)
if [ "$warnings" -ne 0 ]; then
  grep -B4 -A4 'warning:' "$build/build.log" >&2
  echo "test-packager-build.sh: the $type build warns $warnings times (above)" >&2
fi
status=0
run_logged "$build/ctest.log" ctest --test-dir "$build" --output-on-failure || status=1
tests=$(grep -E '^[0-9]+% tests passed' "$build/ctest.log" || echo "no tests run")

rm -rf "$stage"
run_logged "$build/install.log" env DESTDIR="$PWD/$stage" cmake --install "$build"
for file in usr/bin/authhost "usr/lib/$(g++ -print-multiarch)/qelvuxauth/QELVUXAUTH64.so" \
            usr/include/qelvuxauth/host_interface.h usr/share/doc/qelvuxauth/valgrind-threads.supp
do
  if [ ! -f "$stage/$file" ]; then
    echo "test-packager-build.sh: the install has no /$file" >&2
    status=1
  fi
done
demo="the installed authhost's demo passed"
if ! run_logged "$build/demo.log" "$stage/usr/bin/authhost"; then
  demo="the installed authhost's demo failed"
  status=1
fi

[ "$warnings" -eq 0 ] || status=1
figure "packager's plain $type build" "$tests; $warnings warnings; $demo; $((SECONDS - started)) s"
exit $status
