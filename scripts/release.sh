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
# Usage: scripts/release.sh [--source ARCHIVE] [--verify DIR]
#   (nothing)          build dist/ from the commit checked out
#   --source ARCHIVE   run in the folder the source archive ARCHIVE unpacked into: build dist/
#                      from ARCHIVE's files, of the commit and at the time it records
#   --verify DIR       check the environment against DIR/*.buildinfo (a published release),
#                      build, compare with DIR's files (signatures removed first)
set -euo pipefail
usage() {
  echo "usage: $0 [--source ARCHIVE] [--verify DIR]" >&2
  exit 2
}
verify=""
source_archive=""
while [ $# -gt 0 ]; do
  case $1 in
    --verify)
      [ $# -ge 2 ] && [ -d "$2" ] || usage
      verify=$(cd "$2" && pwd)
      shift 2 ;;
    --source)
      [ $# -ge 2 ] && [ -f "$2" ] || usage
      source_archive=$(realpath "$2")
      shift 2 ;;
    *) usage ;;
  esac
done
cd "$(dirname "$0")/.."
# Nothing of the caller's environment but what is named here: no CFLAGS or TAR_OPTIONS, and only
# Debian's tools, not a python3 shim or a tool in /usr/local first on PATH (the .buildinfo names
# the packages of what ran).
if [ -z "${QELVUX_RELEASE_ENVIRONMENT:-}" ]; then
  keep=()
  while IFS= read -r name; do
    keep+=("$name=${!name}")
  done < <(compgen -e |
           grep -E '^(QELVUX_[A-Z_]*|HOME|TMPDIR|TERM|GNUPGHOME|C(MAKE_BUILD|TEST)_PARALLEL_LEVEL)$')
  exec env -i QELVUX_RELEASE_ENVIRONMENT=1 PATH=/usr/sbin:/usr/bin:/sbin:/bin "${keep[@]}" \
    bash "$PWD/scripts/release.sh" ${source_archive:+--source "$source_archive"} \
    ${verify:+--verify "$verify"}
fi
# shellcheck source=scripts/lib/common.sh
. scripts/lib/common.sh
# shellcheck source=scripts/buildroot/buildroot.sh
. scripts/buildroot/buildroot.sh
# shellcheck source=scripts/release-archives.sh
. scripts/release-archives.sh
# shellcheck source=scripts/release-version.sh
. scripts/release-version.sh


# What this machine contributes besides the build root: the Windows toolchain, the packaging
# tools, and what runs the arm64 authhost for its man page.
# CPack writes the .debs with libarchive and zlib; help2man is perl.
host_packages=(debootstrap git cmake cmake-data libarchive13 zlib1g dpkg-dev file zip unzip gzip
  tar binutils help2man perl perl-base libc6 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  binutils-mingw-w64-x86-64 gcc-mingw-w64-base gcc-mingw-w64-x86-64-posix-runtime
  mingw-w64-common mingw-w64-x86-64-dev clang-14 lld-14 llvm-14 qemu-user libc6-arm64-cross
  python3 rpm)
need_packages "${host_packages[@]}"
# A verifying rebuild removes the published signatures to compare.
[ -z "$verify" ] || need_packages osslsigncode
# python3 is a link: the package of the interpreter that runs is another one.
host_packages+=("$(dpkg -S "$(readlink -f "$(command -v python3)")" | cut -d: -f1)")

# Nothing of this machine, this folder or this moment may reach a package: times come from the
# commit, owners are root, modes do not follow the caller's umask, zip entries are in UTC. A
# UTF-8 locale: CPack's libarchive cannot name a file of a path that is not ASCII in the C one.
# git reads no configuration but the checkout's, and none that changes what it exports.
export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null TZ=UTC LC_ALL=C.UTF-8
git_export=(git -c tar.umask=0022 -c core.attributesFile=/dev/null)
umask 022
if [ -n "$source_archive" ]; then
  # An unpacked source archive: its source-stamp names the commit and version; git archive
  # gave every entry the commit's time.
  if [ ! -f source-stamp ] || [ -e .git ]; then
    echo "release.sh: --source runs in the folder its archive unpacked into (with a" \
         "source-stamp, without .git)" >&2
    exit 2
  fi
  version=$(sed -n 's/^version=//p' source-stamp)
  commit=$(sed -n 's/^commit=//p' source-stamp)
  SOURCE_DATE_EPOCH=$(python3 -c 'import sys, tarfile
print(int(tarfile.open(sys.argv[1]).next().mtime))' "$source_archive")
  export SOURCE_DATE_EPOCH
  # This script and those it runs before unpacking ARCHIVE anew are this folder's: they must be
  # the archive's.
  archived=$(mktemp -d)
  tar -xzf "$source_archive" -C "$archived"
  steps_changed=$( (diff -rq -x __pycache__ "$archived/qelvuxauth-$version/scripts" scripts
                    for file in CMakeLists.txt source-stamp; do
                      cmp -s "$archived/qelvuxauth-$version/$file" "$file" || echo "$file"
                    done) 2>&1 | sed "s|$archived/qelvuxauth-$version/||g")
  rm -rf "$archived"
  if [ -n "$steps_changed" ]; then
    echo "release.sh: this folder's steps differ from $source_archive's, and this run would" \
         "follow them; unpack it anew:" >&2
    echo "$steps_changed" | sed 's/^/  /' >&2
    exit 1
  fi
else
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
  export SOURCE_DATE_EPOCH
  commit=$(git rev-parse HEAD)
  if [ "$(git rev-parse --is-shallow-repository)" = true ]; then
    echo "release.sh: a shallow clone does not know how many commits come before ${commit:0:7}," \
         "which its version counts: git fetch --unshallow first" >&2
    exit 1
  fi
  # This script and those it runs before the export are the work tree's: they must be the commit's.
  steps_changed=$(git status --porcelain --untracked-files=all -- scripts CMakeLists.txt \
                    ':!scripts/**/__pycache__')
  if [ -n "$steps_changed" ]; then
    echo "release.sh: the release's own steps differ from commit ${commit:0:7}, and this run" \
         "would follow them; commit or stash them first:" >&2
    echo "$steps_changed" | sed 's/^/  /' >&2
    exit 1
  fi
  if [ -n "$(git status --porcelain --untracked-files=all)" ]; then
    echo "release.sh: the work tree has changes or untracked files; they are not in the release," \
         "which is built from the commit ${commit:0:7} alone" >&2
  fi

  version=$(release_version)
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
    echo "Build-Path: $PATH"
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

# Everything is made in dist.new/, which becomes dist/ only once complete: a failed run leaves
# no dist/ at all.
out=dist.new
rm -rf dist "$out" build-release-source
trap 'rm -rf "$out"' EXIT
mkdir -p "$out" build-release-source
buildinfo=$out/qelvuxauth-$version.buildinfo
write_buildinfo "$buildinfo"
if [ -n "$verify" ]; then
  compare_buildinfo "$verify"/*.buildinfo "$buildinfo"
fi

# ---- the source archive, and the tree every build starts from ----
# source-stamp tells a tree without .git its version and commit.
source=$PWD/build-release-source
tree=$source/qelvuxauth-$version
if [ -n "$source_archive" ]; then
  cp "$source_archive" "$out/qelvuxauth-$version.tar.gz"
  tar -xzf "$source_archive" -C "$source"
else
  printf 'version=%s\ncommit=%s\n' "$version" "$commit" >"$source/source-stamp"
  "${git_export[@]}" archive --format=tar --prefix="qelvuxauth-$version/" \
    --add-file="$source/source-stamp" HEAD >"$source/source.tar"
  gzip -9n <"$source/source.tar" >"$out/qelvuxauth-$version.tar.gz"
  tar -xf "$source/source.tar" -C "$source"
fi

# run_in_folder TREE FOLDER COMMAND...: COMMAND in FOLDER, where TREE is mounted, in a mount
# namespace of its own (over an empty /usr/src: nothing of the machine's shows there).
run_in_folder() {
  unshare --mount --propagation private -- \
    sh -c 'mount -t tmpfs tmpfs /usr/src && mkdir -p "$2" && mount --bind "$1" "$2" &&
           cd "$2" && shift 2 && exec "$@"' sh "$@"
}

# build_release PRESET DEBUG_ARCHIVE [TOOLCHAIN]: configure and build from scratch, package
# with cpack, and put the debug component's files in DEBUG_ARCHIVE (.tar.gz or .zip). With a
# build-root toolchain file of cmake/toolchains the steps run with the build root's tools.
build_release() {
  local preset=$1 debug_archive=$2 toolchain=${3:-}
  local dir=$tree/build-$preset runner=() options=() at=$tree install_runner=()
  if [ -n "$toolchain" ]; then
    runner=(buildroot_run "$root" "$source")
    options=("-DCMAKE_TOOLCHAIN_FILE=$tree/cmake/toolchains/$toolchain")
  fi
  if [ "$preset" = release-windows ]; then
    # clang writes each compile's command line, folders and all, into the PDBs: the Windows
    # build runs in one folder wherever the tree is.
    at=/usr/src/qelvuxauth-$version
    runner=(run_in_folder "$tree" "$at")
    install_runner=("${runner[@]}")
  fi
  local log=$dir/release.log
  (
    cd "$tree"
    run_logged "$log" "${runner[@]}" cmake --preset "$preset" "${options[@]}" &&
      run_logged "$log.build" "${runner[@]}" cmake --build --preset "$preset" &&
      run_logged "$log.cpack" "${runner[@]}" cpack --preset "$preset" &&
      run_logged "$log.install" "${install_runner[@]}" cmake --install "$at/build-$preset" \
        --component debug --prefix "$at/build-$preset/debug-stage"
  ) || return 1
  local archive=$PWD/$out/$debug_archive
  (
    cd "$dir/debug-stage"
    # Like every archive, the licence, notices, NEWS and SECURITY.md, in a folder of their own so
    # that unpacking over an installation replaces none of the package's.
    local docs=share/doc/qelvuxauth-debug file
    mkdir -p "$docs"
    for file in LICENSE NEWS SECURITY.md packaging/THIRD-PARTY-NOTICES; do
      install -m 644 "$tree/$file" "$docs/"
    done
    # gdb finds a debug file by the binary's build ID in /usr/lib/debug/.build-id/ wherever the
    # binary is (the .deb's folder or the RPM's): a link from there to each, beside its binary.
    if [ "$debug_archive" != "${debug_archive%.tar.gz}" ]; then
      local debug_file id debug_files
      mapfile -t debug_files < <(find lib -name '*.debug' -type f | sort)
      for debug_file in "${debug_files[@]}"; do
        id=$(readelf -n "$debug_file" | sed -n 's/.*Build ID: //p')
        [ -n "$id" ] || { echo "release.sh: $debug_file has no build ID" >&2; exit 1; }
        mkdir -p "lib/debug/.build-id/${id:0:2}"
        ln -s "../../../${debug_file#lib/}" "lib/debug/.build-id/${id:0:2}/${id:2}.debug"
      done
    fi
    # Files and links only: a folder entry would reset the owner and mode of an existing folder
    # when the archive is unpacked over an installation.
    find . \( -type f -o -type l \) -printf '%P\n' | sort >"$dir/debug-files"
    case $debug_archive in
      *.tar.gz)
        tar --no-recursion --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
          --format=gnu -cf - -T "$dir/debug-files" | gzip -9n >"$archive" ;;
      *.zip) pack_zip . "$archive" ;;
    esac
  )
}

build_release release "qelvuxauth-$version-linux-x86_64-debug.tar.gz" buildroot-x86_64.cmake &
linux=$!
build_release release-windows "qelvuxauth-$version-windows-x64-debug.zip" &
windows=$!
build_release release-arm64 "qelvuxauth-$version-linux-aarch64-debug.tar.gz" \
  buildroot-aarch64.cmake &
arm64=$!
status=0
wait $linux || status=1
wait $windows || status=1
wait $arm64 || status=1
[ $status -eq 0 ] || exit 1
# cpack lists an archive's entries in the order the filesystem gives them: sorted anew. It
# counts the size of the .debs' folders as the filesystem gives it: set from the files.
for package in "$tree"/dist/*.tar.gz "$tree"/dist/*.zip; do
  repack "$package"
done
for package in "$tree"/dist/*.deb; do
  python3 "$tree/scripts/release_deb_size.py" "$package"
done
cp "$tree"/dist/*.deb "$tree"/dist/*.tar.gz "$tree"/dist/*.zip "$out"/
# The RPMs hold the .tar.gz's binaries, in the RHEL-family layout. Like the builds, these steps
# are the exported commit's, not the work tree's.
for processor in x86_64 aarch64; do
  "$tree/scripts/release-rpm.sh" "$out/qelvuxauth-$version-linux-$processor.tar.gz" "$processor" \
    "$version" "$commit" "$out" >"$tree/build-release-rpm-$processor.log" 2>&1 ||
    { cat "$tree/build-release-rpm-$processor.log" >&2; exit 1; }
done

python3 "$tree/scripts/release_sbom.py" "$out" "$version" "$commit" "$SOURCE_DATE_EPOCH" \
  >"$out/qelvuxauth-$version.spdx.json"
(cd "$out" && sha256sum -- *.deb *.rpm *.tar.gz *.zip *.buildinfo *.spdx.json >SHA256SUMS)
# Signed only with the keys the caller gives; a verifying rebuild compares the unsigned files.
if [ -z "$verify" ]; then
  "$tree/scripts/release-sign.sh" "$out" "$version" "$commit"
fi
mv "$out" dist
trap - EXIT
echo "release.sh: dist/ for $version, commit $commit (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH):"
(cd dist && cat SHA256SUMS)

if [ -n "$verify" ]; then
  # The published files as they were before signing: each signature removed, the zip, SBOM and
  # SHA256SUMS made anew from them (as release-sign.sh made them from the unsigned ones).
  (cd "$verify" && sha256sum --check --quiet SHA256SUMS) ||
    { echo "release.sh: $verify does not match its own SHA256SUMS" >&2; exit 1; }
  unsigned=build-release-source/published-unsigned
  rm -rf "$unsigned"
  cp -a "$verify" "$unsigned"
  "$tree/scripts/release-sign.sh" --unsign "$unsigned" "$version" "$commit"
  if diff "$unsigned/SHA256SUMS" dist/SHA256SUMS; then
    echo "release.sh: every file is identical to the published one (signatures removed)"
  else
    echo "release.sh: the files above differ from the published ones (signatures removed)" >&2
    exit 1
  fi
fi
