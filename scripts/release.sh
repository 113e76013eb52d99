#!/usr/bin/env bash
# Builds the release packages into dist/: a .deb and a .tar.gz each for Linux x86-64 and arm64,
# a .zip for Windows x64, an archive of debug symbols beside each build, and SHA256SUMS over all.
# The same commit gives the same bytes in any folder at any time (see docs/release.md).
#
# Usage: scripts/release.sh
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib/common.sh
. scripts/lib/common.sh

need_packages dpkg-dev fakeroot file zip help2man g++-mingw-w64-x86-64-posix \
  binutils-mingw-w64-x86-64 g++-aarch64-linux-gnu qemu-user

# Nothing of this machine, this folder or this moment may reach a package: times come from the
# commit, owners are root, modes do not follow the caller's umask, zip entries are in UTC.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
umask 022
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "release.sh: the work tree has uncommitted changes; the packages will not match the" \
       "commit $(git rev-parse --short HEAD)" >&2
fi
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(fakeroot)

version=$(project_version)
rm -rf dist build-release build-release-windows build-release-arm64
mkdir -p dist

# build_release PRESET DEBUG_ARCHIVE: configure and build from scratch, package with cpack, and
# put the debug component's files in DEBUG_ARCHIVE (.tar.gz or .zip).
build_release() {
  local preset=$1 debug_archive=$2 dir=build-$1
  run_logged "$dir/release.log" cmake --preset "$preset" || return 1
  run_logged "$dir/release.log" cmake --build --preset "$preset" || return 1
  run_logged "$dir/release.log" "${as_root[@]}" cpack --preset "$preset" || return 1
  rm -rf "$dir/debug-stage"
  run_logged "$dir/release.log" cmake --install "$dir" --component debug --prefix "$dir/debug-stage" ||
    return 1
  local archive=$PWD/dist/$debug_archive
  (
    cd "$dir/debug-stage"
    case $debug_archive in
      *.tar.gz)
        tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
          --format=gnu -cf - . | gzip -9n >"$archive" ;;
      *.zip)
        # -X: no extra fields (owners, access times); the entry times are the commit's, in UTC.
        find . -type f -exec touch -d "@$SOURCE_DATE_EPOCH" {} +
        find . -type f -printf '%P\n' | sort | zip -q -X -D -9 "$archive" -@ ;;
    esac
  )
}

build_release release "qelvuxauth-$version-linux-x86_64-debug.tar.gz" &
linux=$!
build_release release-windows "qelvuxauth-$version-windows-x64-debug.zip" &
windows=$!
build_release release-arm64 "qelvuxauth-$version-linux-aarch64-debug.tar.gz" &
arm64=$!
status=0
wait $linux || status=1
wait $windows || status=1
wait $arm64 || status=1
[ $status -eq 0 ] || exit 1

rm -rf dist/_CPack_Packages
(cd dist && sha256sum -- *.deb *.tar.gz *.zip >SHA256SUMS)
echo "release.sh: dist/ for $(git rev-parse --short HEAD) (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH):"
(cd dist && cat SHA256SUMS)
