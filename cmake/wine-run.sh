#!/usr/bin/env bash
# wine-run.sh - runs one Windows program under Wine in a prefix of the build's own, making the
# prefix on first use.  Usage: wine-run.sh PREFIX PROGRAM [ARGUMENTS...]
set -euo pipefail

# Wine takes only an absolute prefix.
prefix=$(realpath -m "$1")
shift

loader=${QELVUX_WINE:-}
for candidate in /usr/lib/wine/wine64 "$(command -v wine64 || true)" "$(command -v wine || true)"; do
  if [ -z "$loader" ] && [ -n "$candidate" ] && [ -x "$candidate" ]; then
    loader=$candidate
  fi
done
if [ -z "$loader" ]; then
  echo "wine-run.sh: no Wine found (install wine64)" >&2
  exit 127
fi
for candidate in "$(dirname "$loader")/wineserver64" "$(dirname "$loader")/wineserver" \
                 "$(command -v wineserver || true)"; do
  if [ -z "${WINESERVER:-}" ] && [ -n "$candidate" ] && [ -x "$candidate" ]; then
    export WINESERVER=$candidate
  fi
done

export WINEPREFIX=$prefix
export WINEARCH=win64
export WINEDEBUG=-all
# Nothing here needs .NET or an HTML engine; without this wineboot would offer to fetch them.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Console programs only: no window may open, with or without an X display.
unset DISPLAY WAYLAND_DISPLAY

ready=$prefix/.qelvux-prefix-ready
if [ ! -f "$ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  # Parallel tests wait here while the first one builds the prefix.
  exec 9>"$prefix.lock"
  flock 9
  if [ ! -f "$ready" ]; then
    rm -rf "$prefix"
    if ! "$loader" wineboot -i >"$prefix.wineboot.log" 2>&1; then
      echo "wine-run.sh: wineboot could not make $prefix:" >&2
      cat "$prefix.wineboot.log" >&2
      exit 1
    fi
    "${WINESERVER:-wineserver}" -w
    touch "$ready"
  fi
  exec 9>&-
fi

# The processes Wine starts beside the program (its server, services.exe, winedevice.exe) keep
# the program's output open for seconds after it ends, and CTest waits until nothing holds its
# pipes. So the program writes to files, which are handed on once it has ended.
output=$(mktemp -d "${TMPDIR:-/tmp}/wine-run.XXXXXX")
trap 'rm -rf "$output"' EXIT
status=0
"$loader" "$@" >"$output/out" 2>"$output/err" || status=$?
cat "$output/out"
cat "$output/err" >&2
exit $status
