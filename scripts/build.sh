#!/usr/bin/env bash
# Builds everything of the default preset into build/ (the plug-in, authhost and the tests) and
# says where the plug-in landed.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib/common.sh
. scripts/lib/common.sh
need_packages cmake g++ libgtest-dev nlohmann-json3-dev
run_logged build/build.log cmake --workflow --preset build
echo "The plug-in is built: $(pwd)/build/bin/QELVUXAUTH64.so"
