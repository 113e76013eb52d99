#!/usr/bin/env bash
# Builds everything and runs authhost with no arguments: one demo connection through the
# plug-in, every step shown. Arguments are passed on to authhost (try --help).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib/common.sh
. scripts/lib/common.sh
# The tests, built with everything, read --json with nlohmann-json.
need_packages cmake g++ libgtest-dev nlohmann-json3-dev
echo "demo.sh: building into build/ ..." >&2
run_logged build/build.log cmake --workflow --preset build
echo "demo.sh: built; running build/bin/authhost${*:+ $*}" >&2
echo >&2
exec ./build/bin/authhost "$@"
