#!/usr/bin/env bash
# Builds everything and runs authhost with no arguments: one demo connection through the
# plug-in, every step shown. Arguments are passed on to authhost (try --help).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib/common.sh
. scripts/lib/common.sh
need_packages nlohmann-json3-dev  # the tests, built with everything, read --json with it
mkdir -p build
log=build/demo-build.log
echo "demo.sh: building into build/ ..." >&2
if ! { cmake --preset default && cmake --build --preset default; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "demo.sh: the build failed; its log is $log" >&2
  exit 1
fi
echo "demo.sh: built; running build/bin/authhost${*:+ $*}" >&2
echo >&2
exec ./build/bin/authhost "$@"
