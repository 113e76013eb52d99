#!/usr/bin/env bash
# Builds the release of the checked-out commit into dist/: a .deb, an RPM and a .tar.gz each for
# Linux x86-64 and arm64, a .zip for Windows x64, an archive of debug symbols beside each build, the
# source archive, the record of the build environment (.buildinfo), the SBOM (SPDX 2.3 JSON)
# and SHA256SUMS over all; signed when given keys (scripts/release-sign.sh says with what).
# The same commit gives the same bytes in any folder at any time, on any machine whose
# environment the .buildinfo names (see docs/release.md).
#
# Everything is built from a clean export of the commit (git archive), so no uncommitted or
# untracked file can reach a package. The Linux binaries are built in a Debian 11 (bullseye)
# root made once with debootstrap, so that they run on older systems than this one; the
# Windows files with this machine's MinGW-w64.
#
# Usage: scripts/release.sh                  build dist/
#        scripts/release.sh --verify DIR     check the environment against DIR/*.buildinfo (a
#                                            published release), build, compare with DIR's files
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib/common.sh
. scripts/lib/common.sh
# shellcheck source=scripts/buildroot/buildroot.sh
. scripts/buildroot/buildroot.sh

verify=""
case ${1:-} in
  "") ;;
  --verify)
    [ $# -eq 2 ] && [ -d "$2" ] || { echo "usage: $0 [--verify DIR]" >&2; exit 2; }
    verify=$(cd "$2" && pwd) ;;
  *) echo "usage: $0 [--verify DIR]" >&2; exit 2 ;;
esac

# What this machine contributes besides the build root: the Windows toolchain, the packaging
# tools, and what runs the arm64 authhost for its man page.
host_packages=(debootstrap git cmake cmake-data dpkg-dev file zip gzip tar help2man libc6
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  gcc-mingw-w64-base gcc-mingw-w64-x86-64-posix-runtime mingw-w64-common mingw-w64-x86-64-dev
  qemu-user libc6-arm64-cross python3 rpm)
need_packages "${host_packages[@]}"

# Nothing of this machine, this folder or this moment may reach a package: times come from the
# commit, owners are root, modes do not follow the caller's umask, zip entries are in UTC.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
umask 022
commit=$(git rev-parse HEAD)
if [ -n "$(git status --porcelain)" ]; then
  echo "release.sh: the work tree has changes or untracked files; they are not in the release," \
       "which is built from the commit ${commit:0:7} alone" >&2
fi

# The release's own commit is the one tagged v<version>; any other is named in its version,
# which dpkg sorts after the release (cmake/QelvuxVersion.cmake does the same for a checkout).
base_version=$(project_version)
if git tag --points-at HEAD | grep -qx "v$base_version"; then
  version=$base_version
else
  version=$base_version+git$(git log -1 --format=%cd --date=format-local:%Y%m%d).${commit:0:7}
fi
if [ -n "$verify" ]; then
  published=$(sed -n 's/^Commit: //p' "$verify"/*.buildinfo)
  if [ "$published" != "$commit" ]; then
    echo "release.sh: $verify was built from commit $published; this checkout is $commit:" \
         "git checkout $published first" >&2
    exit 1
  fi
fi

root=$(buildroot_ensure)

# write_buildinfo FILE: the record of what built the release: the commit, its time, and the
# exact version of every package of the build root and of this machine's part.
write_buildinfo() {
  local package
  {
    echo "Format: 1.0"
    echo "Source: qelvuxauth"
    echo "Version: $version"
    echo "Commit: $commit"
    echo "Source-Date-Epoch: $SOURCE_DATE_EPOCH"
    echo "Build-Root: debian $buildroot_suite $(dpkg --print-architecture)," \
         "debootstrap --variant=minbase --include=$(buildroot_packages)"
    echo "Build-Root-Packages:"
    buildroot_package_versions "$root" | sed 's/^/ /'
    echo "Host-Packages:"
    for package in "${host_packages[@]}"; do
      dpkg-query -W -f='${Package} ${Version} ${Architecture}\n' "$package" 2>/dev/null ||
        echo "$package not-installed"
    done | sort | sed 's/^/ /'
  } >"$1"
}

# buildinfo_packages FILE: "package@where version" for each package of FILE, sorted.
buildinfo_packages() {
  awk '/^Build-Root-Packages:/ { where = "in-the-build-root" }
       /^Host-Packages:/ { where = "on-this-machine" }
       /^ / { print $1 "@" where, $2 }' "$1" | sort
}

# compare_buildinfo PUBLISHED MINE: names every package whose version differs.
compare_buildinfo() {
  local differences
  differences=$(join -a1 -a2 -e none -o 0,1.2,2.2 <(buildinfo_packages "$1") \
                  <(buildinfo_packages "$2") |
                awk '$2 != $3 { split($1, name, "@"); gsub("-", " ", name[2])
                                print name[1] " " name[2] ": published " $2 ", here " $3 }')
  if [ -n "$differences" ]; then
    echo "release.sh: the build environment differs from the published one:" >&2
    echo "$differences" | sed 's/^/  /' >&2
    echo "install those versions (apt-get install NAME=VERSION, or from snapshot.debian.org)" \
         "or remove the build root $root to have it made anew, and run again" >&2
    return 1
  fi
  echo "release.sh: the build environment is the published one" >&2
}

rm -rf dist build-release-source
mkdir -p dist build-release-source
buildinfo=dist/qelvuxauth-$version.buildinfo
write_buildinfo "$buildinfo"
if [ -n "$verify" ]; then
  compare_buildinfo "$verify"/*.buildinfo "$buildinfo"
fi

# ---- the source archive, and the tree every build starts from ----
# source-stamp tells a tree without .git its version and commit.
source=$PWD/build-release-source
tree=$source/qelvuxauth-$version
printf 'version=%s\ncommit=%s\n' "$version" "$commit" >"$source/source-stamp"
git archive --format=tar --prefix="qelvuxauth-$version/" --add-file="$source/source-stamp" HEAD \
  >"$source/source.tar"
gzip -9n <"$source/source.tar" >"dist/qelvuxauth-$version.tar.gz"
tar -xf "$source/source.tar" -C "$source"

# build_release PRESET DEBUG_ARCHIVE [TOOLCHAIN]: configure and build from scratch, package
# with cpack, and put the debug component's files in DEBUG_ARCHIVE (.tar.gz or .zip). With a
# toolchain file of scripts/buildroot the steps run with the build root's tools.
build_release() {
  local preset=$1 debug_archive=$2 toolchain=${3:-}
  local dir=$tree/build-$preset runner=() options=()
  if [ -n "$toolchain" ]; then
    runner=(buildroot_run "$root" "$source")
    options=("-DCMAKE_TOOLCHAIN_FILE=$tree/scripts/buildroot/$toolchain")
  fi
  local log=$dir/release.log
  (
    cd "$tree"
    run_logged "$log" "${runner[@]}" cmake --preset "$preset" "${options[@]}" &&
      run_logged "$log.build" "${runner[@]}" cmake --build --preset "$preset" &&
      run_logged "$log.cpack" "${runner[@]}" cpack --preset "$preset" &&
      run_logged "$log.install" cmake --install "$dir" --component debug --prefix "$dir/debug-stage"
  ) || return 1
  local archive=$PWD/dist/$debug_archive
  (
    cd "$dir/debug-stage"
    # Files only: a folder entry would reset the owner and mode of an existing folder when the
    # archive is unpacked over an installation.
    find . -type f -printf '%P\n' | sort >"$dir/debug-files"
    case $debug_archive in
      *.tar.gz)
        tar --no-recursion --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
          --format=gnu -cf - -T "$dir/debug-files" | gzip -9n >"$archive" ;;
      *.zip)
        # -X: no extra fields (owners, access times); the entry times are the commit's, in UTC.
        xargs -d '\n' touch -d "@$SOURCE_DATE_EPOCH" <"$dir/debug-files"
        zip -q -X -D -9 "$archive" -@ <"$dir/debug-files" ;;
    esac
  )
}

build_release release "qelvuxauth-$version-linux-x86_64-debug.tar.gz" toolchain-x86_64.cmake &
linux=$!
build_release release-windows "qelvuxauth-$version-windows-x64-debug.zip" &
windows=$!
build_release release-arm64 "qelvuxauth-$version-linux-aarch64-debug.tar.gz" \
  toolchain-aarch64.cmake &
arm64=$!
status=0
wait $linux || status=1
wait $windows || status=1
wait $arm64 || status=1
[ $status -eq 0 ] || exit 1
cp "$tree"/dist/*.deb "$tree"/dist/*.tar.gz "$tree"/dist/*.zip dist/
# The RPMs hold the .tar.gz's binaries, in the RHEL-family layout. Like the builds, these steps
# are the exported commit's, not the work tree's.
for processor in x86_64 aarch64; do
  "$tree/scripts/release-rpm.sh" "dist/qelvuxauth-$version-linux-$processor.tar.gz" "$processor" \
    "$version" "$commit" dist >"$tree/build-release-rpm-$processor.log" 2>&1 ||
    { cat "$tree/build-release-rpm-$processor.log" >&2; exit 1; }
done

python3 "$tree/scripts/release_sbom.py" dist "$version" "$commit" "$SOURCE_DATE_EPOCH" \
  >"dist/qelvuxauth-$version.spdx.json"
(cd dist && sha256sum -- *.deb *.rpm *.tar.gz *.zip *.buildinfo *.spdx.json >SHA256SUMS)
# Signed only with the keys the caller gives; a verifying rebuild compares the unsigned files.
if [ -z "$verify" ]; then
  "$tree/scripts/release-sign.sh" dist "$version" "$commit"
fi
echo "release.sh: dist/ for $version, commit $commit (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH):"
(cd dist && cat SHA256SUMS)

if [ -n "$verify" ]; then
  if diff "$verify/SHA256SUMS" dist/SHA256SUMS; then
    echo "release.sh: every file is identical to the published one"
  else
    echo "release.sh: the files above differ from the published ones" >&2
    exit 1
  fi
fi
