#!/usr/bin/env bash
# check_release_plugin.sh - helgrind and drd on a release's own plug-in, as a host that runs it
# under them gets it: the packaged (stripped) QELVUXAUTH64.so with the QELVUXAUTH64.so.debug of
# the release's debug archive beside it, and the valgrind-threads.supp the package ships. As the
# ThreadCheckers tests do for a build (run_thread_checker.cmake): without the file the tools
# report the plug-in's store and load, with it nothing, and a race in the host's own log
# function is still reported.
#
# Usage: tests/thread_checkers/check_release_plugin.sh PACKAGE_TREE DEBUG_TREE
#   PACKAGE_TREE: the .deb unpacked (dpkg-deb -x); DEBUG_TREE: the -debug archive unpacked.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
# shellcheck source=scripts/lib/common.sh
. "$source_dir/scripts/lib/common.sh"
if [ $# -ne 2 ]; then
  echo "usage: $0 PACKAGE_TREE DEBUG_TREE" >&2
  exit 2
fi

# found TREE NAME: the one file NAME under TREE.
found() {
  local files
  files=$(find "$1" -name "$2" -type f)
  if [ "$(grep -c . <<<"$files")" -ne 1 ]; then
    echo "check_release_plugin.sh: not one $2 in $1: ${files:-none}" >&2
    return 1
  fi
  echo "$files"
}
need_packages valgrind cmake g++
plugin=$(found "$1" QELVUXAUTH64.so)
debug_file=$(found "$2" QELVUXAUTH64.so.debug)
suppressions=$(found "$1" valgrind-threads.supp)

work=$(mktemp -d "${TMPDIR:-/tmp}/qelvux-thread-checkers.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Installed as the debug archive's documentation says: the debug file beside the library, where
# its debug link sends valgrind.
mkdir "$work/plugin"
cp "$plugin" "$debug_file" "$work/plugin/"
c++ -std=c++20 -O2 -g -Wall -Wextra -Werror -pthread -I "$source_dir/include" \
  "$here/entry_while_logging.cpp" -ldl -o "$work/entry_while_logging"

status=0
for tool in helgrind drd; do
  for expect in quiet host-race; do
    cmake -DVALGRIND=valgrind -DTOOL=$tool -DSUPPRESSIONS="$suppressions" \
      -DHOST="$work/entry_while_logging" -DPLUGIN="$work/plugin/QELVUXAUTH64.so" \
      -DEXPECT=$expect -DWORK="$work" -P "$here/run_thread_checker.cmake" || status=1
  done
done
exit $status
