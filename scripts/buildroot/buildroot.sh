# shellcheck shell=bash
# buildroot.sh - sourced by release.sh: the Debian 11 (bullseye) root the Linux binaries are
# built in, made once per machine with debootstrap and kept, and how to run a command in it.
#
# bullseye's packages no longer change, and its C library (2.31) lets what is built there run
# on any system since glibc 2.17 (Debian 9, Ubuntu 18.04, RHEL 7) where this machine's would
# need 2.34.

buildroot_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
buildroot_suite=bullseye
buildroot_mirror=${QELVUX_BUILDROOT_MIRROR:-http://deb.debian.org/debian}

# buildroot_path [plain]: where the root for this package list is kept (plain: the minimal
# base alone, where the release check installs what ships). The name carries a hash of the
# suite and the list, so that a change to either makes a new root.
buildroot_path() {
  local cache=${QELVUX_BUILDROOT_CACHE:-/var/cache/qelvuxauth}
  local key
  key=$( (echo "$buildroot_suite"; buildroot_packages) | sha256sum | cut -c1-12)
  echo "$cache/$buildroot_suite${1:+-$1}-$key"
}

# buildroot_packages: the package list, comments left out, comma-separated.
buildroot_packages() {
  sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$buildroot_dir/packages.txt" | paste -sd, -
}

# buildroot_ensure [plain]: makes the root unless it is there (one maker at a time; a second
# caller waits for the first) and prints its path. Needs root: debootstrap and chroot do.
buildroot_ensure() {
  local root include=()
  root=$(buildroot_path "$@")
  [ "${1:-}" = plain ] || include=(--include="$(buildroot_packages)")
  if [ "$(id -u)" -ne 0 ]; then
    echo "release.sh: the Linux binaries are built in a debootstrap root, which needs root" >&2
    return 1
  fi
  mkdir -p "$(dirname "$root")"
  (
    flock 9
    if [ ! -f "$root/.complete" ]; then
      echo "release.sh: making the $buildroot_suite build root in $root (once per machine)" >&2
      rm -rf "$root.new"
      if ! debootstrap --variant=minbase "${include[@]}" \
             "$buildroot_suite" "$root.new" "$buildroot_mirror" >"$root.log" 2>&1; then
        tail -20 "$root.log" >&2
        echo "release.sh: debootstrap failed; the whole log is $root.log" >&2
        exit 1
      fi
      # Nothing of the download is needed again.
      rm -rf "$root.new/var/cache/apt/archives/"*.deb "$root.new/var/lib/apt/lists/"*
      touch "$root.new/.complete"
      rm -rf "$root"
      mv "$root.new" "$root"
      # Roots of an older list or script are not used again.
      local old
      for old in "${root%-*}"-????????????; do
        [ "$old" = "$root" ] || rm -rf "$old" "$old.log"
      done
    fi
  ) 9>"$(dirname "$root")/.lock" || return 1
  echo "$root"
}

# buildroot_run ROOT DIR COMMAND...: runs COMMAND here with DIR seen at the same path inside
# ROOT, in a mount namespace of its own (so parallel builds each see their own folder), and
# CMake's modules too, whose sources CMake hands the compilers when it tries them. The
# toolchain files here name the root's tools through bin/, whose links run them inside ROOT.
buildroot_run() {
  local root=$1 dir=$2 modules
  shift 2
  # CMAKE_ROOT: <prefix>/share/cmake-<major>.<minor> beside <prefix>/bin/cmake.
  modules=$(dirname "$(dirname "$(readlink -f "$(command -v cmake)")")")/share/cmake-$(
    cmake --version | sed -n '1s/^cmake version \([0-9]*\.[0-9]*\).*/\1/p')
  [ -d "$modules" ] || { echo "release.sh: no CMake modules in $modules" >&2; return 1; }
  mkdir -p "$root$dir" "$root$modules"
  QELVUX_BUILDROOT=$root \
    unshare --mount --propagation private -- \
    sh -c 'mount --bind "$1" "$3$1" && mount --bind -o ro "$2" "$3$2" && shift 3 && exec "$@"' \
    sh "$dir" "$modules" "$root" "$@"
}

# buildroot_package_versions ROOT: every package of the root with its version and architecture.
buildroot_package_versions() {
  chroot "$1" dpkg-query -W -f='${Package} ${Version} ${Architecture}\n' | sort
}
