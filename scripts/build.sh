#!/usr/bin/env bash
# Builds the plug-in and says where it landed.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default
echo
echo "The plug-in is built: $(pwd)/build/bin/QELVUXAUTH64.so"
