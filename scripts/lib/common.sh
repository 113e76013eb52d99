# shellcheck shell=bash
# common.sh - sourced by every script: packages a fresh Debian 12 machine lacks, builds into a
# log, and the one-line figures the check scripts end with.

# need_packages PACKAGE...: installs the missing Debian packages with apt-get when run as root;
# otherwise names them and fails. It never removes an installed package to make room: when one
# is in the way it names it and fails, and the caller decides.
need_packages() {
  local missing=() package removals
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]} (run as root to have them installed)" >&2
    return 1
  fi
  echo "installing ${missing[*]} ..." >&2
  apt-get update -qq
  if DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-remove --no-install-recommends \
       "${missing[@]}" >&2; then
    return 0
  fi
  # What apt would have removed: the packages that conflict with the ones needed.
  removals=$(apt-get install -s --no-install-recommends "${missing[@]}" 2>/dev/null |
             sed -n 's/^Remv \([^ ]*\).*/\1/p' | tr '\n' ' ')
  if [ -n "$removals" ]; then
    echo "need_packages: installing ${missing[*]} would remove ${removals% }, which conflicts" \
         "with them; nothing was removed. Remove it yourself (apt-get remove ${removals% })" \
         "and run again, or run this on a machine without it." >&2
  fi
  return 1
}

# cpu_count: how many compilers or test processes to run at once.
cpu_count() {
  nproc 2>/dev/null || echo 2
}

# run_logged LOG COMMAND...: runs COMMAND with its output in LOG only. On failure shows the log
# without the progress lines of make and CTest (a failing test's output stays) and fails with
# COMMAND's status.
run_logged() {
  local log=$1 status=0
  shift
  mkdir -p "$(dirname "$log")"
  "$@" >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    grep -v -E '^\[ *[0-9]+%\] (Building|Linking|Built target)|^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed' \
      "$log" >&2 || true
    echo "${0##*/}: $* failed (exit status $status); the whole log is $log" >&2
  fi
  return "$status"
}

# The presets name no number of jobs: builds and test runs use every CPU unless the caller says
# otherwise (make alone would run one job at a time).
CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(cpu_count)}
CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(cpu_count)}
export CMAKE_BUILD_PARALLEL_LEVEL CTEST_PARALLEL_LEVEL

# project_version: the version in CMakeLists.txt's project(), which names every package.
project_version() {
  sed -n 's/^project([a-z]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt
}

# figure NAME TEXT: one line a CI log can be searched for.
figure() {
  printf '== %s: %s\n' "$1" "$2"
}
