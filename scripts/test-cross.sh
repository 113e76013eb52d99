#!/usr/bin/env bash
# test-cross.sh - cross-builds the plug-in, the loader, authhost and the test suite for Linux
# arm64 (aarch64) and big-endian s390x, and runs the whole suite under qemu-user: every test
# program, and every authhost process a test starts, runs emulated.
#
# Usage: test-cross.sh [aarch64|s390x]...   (both when none is named)
# Each target builds in build-arm64 or build-s390x and prints its CTest summary and one figure.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib/common.sh
. scripts/lib/common.sh

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(aarch64 s390x)
packages=(qemu-user googletest)
presets=()
for target in "${targets[@]}"; do
  case $target in
    aarch64 | arm64)
      packages+=(g++-aarch64-linux-gnu)
      presets+=(linux-arm64)
      ;;
    s390x)
      packages+=(g++-s390x-linux-gnu)
      presets+=(linux-s390x)
      ;;
    *)
      echo "usage: $0 [aarch64|s390x]..." >&2
      exit 2
      ;;
  esac
done
need_packages "${packages[@]}"

status=0
for preset in "${presets[@]}"; do
  start=$SECONDS
  result=passed
  cmake --workflow --preset "$preset" || { result=FAILED; status=1; }
  figure "$preset under qemu-user" "built and tested in $((SECONDS - start)) s, $result"
done
exit $status
