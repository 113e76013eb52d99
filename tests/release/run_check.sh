#!/usr/bin/env bash
# One release check, by its name in tests/release/CMakeLists.txt: the function check_NAME of
# checks.sh with the remaining arguments, against the dist/ of the fixture.
#
# Usage: RELEASE_ROOT=CHECKOUT RELEASE_STATE=FOLDER tests/release/run_check.sh NAME [ARG...]
# shellcheck source=tests/release/common.sh
. "$(dirname "$0")/common.sh"
# shellcheck source=tests/release/checks.sh
. tests/release/checks.sh
name=$1
shift
if [ "$(type -t "check_$name")" != function ]; then
  echo "run_check.sh: no release check $name" >&2
  exit 2
fi
"check_$name" "$@"
finish
