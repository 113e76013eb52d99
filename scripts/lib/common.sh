# shellcheck shell=bash
# common.sh - sourced by the check scripts: packages a fresh Debian 12 machine lacks, and the
# one-line figures each script ends with.

# need_packages PACKAGE...: installs the missing Debian packages with apt-get when run as root;
# otherwise names them and fails.
need_packages() {
  local missing=() package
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
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# jobs: how many compilers or test processes to run at once.
jobs() {
  nproc 2>/dev/null || echo 2
}

# figure NAME TEXT: one line a CI log can be searched for.
figure() {
  printf '== %s: %s\n' "$1" "$2"
}
