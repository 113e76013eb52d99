#!/usr/bin/env bash
# The release check: ./scripts/release.sh in two clones of this commit at different paths, a few
# seconds apart, must give byte-identical files in dist/; then what ships is checked as an
# administrator gets it: the .deb lintian-clean, the packaged .so and DLL stripped, hardened and
# with the right image, the installed authhost (from the .deb, from `cmake --install` into a
# prefix and with DESTDIR, and the zip's authhost.exe under Wine) running its demo.
#
# Usage: scripts/test-release.sh
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib/common.sh
. scripts/lib/common.sh

need_packages lintian checksec dpkg-dev fakeroot unzip wine64 wine qemu-user

root=$PWD
work=$(mktemp -d "${TMPDIR:-/tmp}/qelvux-release.XXXXXX")
trap 'rm -rf "$work"' EXIT
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "test-release.sh: uncommitted changes are not in the check: it builds the commit" \
       "$(git rev-parse --short HEAD)" >&2
fi

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
pass() {
  echo "pass: $*"
}

# ---- two builds, different paths, different times ----
first=$work/one/qelvuxauth
second=$work/second-place/a/longer/path/qelvuxauth-copy
for clone in "$first" "$second"; do
  git clone --quiet --no-local --no-hardlinks "$root" "$clone"
done
(cd "$first" && ./scripts/release.sh >"$work/first.log" 2>&1) &
builds=$!
sleep 5
status=0
(cd "$second" && ./scripts/release.sh >"$work/second.log" 2>&1) || status=$?
wait $builds || status=1
if [ $status -ne 0 ]; then
  cat "$work/first.log" "$work/second.log"
  echo "test-release.sh: a release build failed"
  exit 1
fi
cat "$first/dist/SHA256SUMS"

compared=0
for file in "$first"/dist/*; do
  name=$(basename "$file")
  compared=$((compared + 1))
  if cmp -s "$file" "$second/dist/$name"; then
    pass "$name identical in both builds"
  else
    fail "$name differs between the two builds"
  fi
done
if [ "$(ls "$first/dist")" != "$(ls "$second/dist")" ]; then
  fail "the two builds made different sets of files"
fi

# ---- what the packages hold ----
dist=$first/dist
version=$(project_version)
zip=$dist/qelvuxauth-$version-windows-x64.zip
if (cd "$dist" && sha256sum --check --quiet SHA256SUMS); then
  pass "SHA256SUMS holds"
else
  fail "SHA256SUMS does not match the files"
fi
build_id() { readelf -n "$1" 2>/dev/null | sed -n 's/.*Build ID: //p'; }

# check_linux DEB_ARCH PROCESSOR [EMULATOR...]: the .deb, the .tar.gz and the debug archive of
# one Linux target; the .deb's authhost runs its demo (through EMULATOR for a foreign target).
check_linux() {
  local arch=$1 processor=$2
  shift 2
  local deb=$dist/qelvuxauth_${version}_$arch.deb
  local tgz=$dist/qelvuxauth-$version-linux-$processor.tar.gz
  local tree=$work/$arch
  if lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1; then
    pass "$arch: lintian: no errors, no warnings"
  else
    cat "$work/lintian.log"
    fail "$arch: lintian found errors or warnings"
  fi
  if [ "$(dpkg-deb -f "$deb" Version)" = "$version" ]; then
    pass "$arch: the .deb is version $version"
  else
    fail "$arch: the .deb's version is $(dpkg-deb -f "$deb" Version), not $version"
  fi

  mkdir -p "$tree"
  dpkg-deb -x "$deb" "$tree/deb"
  plugin_dir=$(dirname "$(find "$tree/deb" -name QELVUXAUTH64.so)")
  local so=$plugin_dir/QELVUXAUTH64.so
  if tests/hardening/check_elf_hardening.sh --stripped "$so" plugin/exports.list >"$work/elf.log"
  then
    pass "$arch: packaged .so: $(tail -1 "$work/elf.log" | sed 's/.*: //')"
  else
    cat "$work/elf.log"
    fail "$arch: packaged .so fails the hardening checks"
  fi
  local binary csv want
  for binary in QELVUXAUTH64.so authhost; do
    csv=$(checksec --output=csv --file="$plugin_dir/$binary")
    for want in "Full RELRO" "Canary found" "NX enabled" "No Symbols"; do
      grep -q "$want" <<<"$csv" || fail "$arch: checksec on $binary: no '$want' in $csv"
    done
    [ "$(cut -d, -f8 <<<"$csv")" = "Yes" ] || fail "$arch: checksec: $binary not fortified ($csv)"
    pass "$arch: checksec $binary: $(cut -d, -f1-8 <<<"$csv")"
  done

  mkdir -p "$tree/tgz" "$tree/debug"
  tar -xzf "$tgz" -C "$tree/tgz"
  for binary in QELVUXAUTH64.so authhost; do
    cmp -s "$plugin_dir/$binary" "$(find "$tree/tgz" -name "$binary" -type f)" ||
      fail "$arch: $binary differs between the .deb and the .tar.gz"
  done
  # The split-off symbols belong to exactly these binaries.
  tar -xzf "$dist/qelvuxauth-$version-linux-$processor-debug.tar.gz" -C "$tree/debug"
  local debug_file
  for binary in QELVUXAUTH64.so authhost; do
    debug_file=$(find "$tree/debug" -name "$binary.debug")
    if [ -n "$debug_file" ] &&
       [ "$(build_id "$debug_file")" = "$(build_id "$plugin_dir/$binary")" ]; then
      pass "$arch: $binary.debug has the build ID of $binary"
    else
      fail "$arch: no $binary.debug with the build ID of $binary in the debug archive"
    fi
  done
  demo "$arch: the .deb's /usr/bin/authhost" "$@" "$tree/deb/usr/bin/authhost"
  [ "$("$@" "$tree/deb/usr/bin/authhost" --version | head -1)" = "authhost $version" ] ||
    fail "$arch: authhost --version does not say $version"
}

demo() {  # demo NAME COMMAND...: the demo must exit 0
  local name=$1
  shift
  if "$@" >"$work/demo.log" 2>&1; then
    pass "$name: the demo exits 0"
  else
    cat "$work/demo.log"
    fail "$name: the demo failed"
  fi
}

check_linux amd64 x86_64
check_linux arm64 aarch64 qemu-aarch64 -L /usr/aarch64-linux-gnu
# The cross-built package names by hand what dpkg-shlibdeps finds for the native one.
if [ "$(dpkg-deb -f "$dist/qelvuxauth_${version}_arm64.deb" Depends)" = \
     "$(dpkg-deb -f "$dist/qelvuxauth_${version}_amd64.deb" Depends)" ]; then
  pass "arm64 and amd64 .debs depend alike"
else
  fail "the arm64 .deb's Depends differ from the amd64 one's"
fi
if grep -rlaF -e "$first" -e "$second" -e "$root" "$work/amd64" "$work/arm64"; then
  fail "a build path reached the files above"
else
  pass "no build path in any packaged or debug file"
fi

# ---- the Windows zip ----
zip_tree=$work/zip
unzip -q "$zip" -d "$zip_tree"
dll=$(find "$zip_tree" -name QELVUXAUTH64.dll)
exe=$(find "$zip_tree" -name authhost.exe)
objdump=x86_64-w64-mingw32-objdump
if cmake -DOBJDUMP=$objdump -DDLL="$dll" -DMODULE_NAME=QELVUXAUTH64 \
     -DEXPORTS_LIST=plugin/exports.list -DENTRY_POINT=qelvuxDllStartup -DSTRIPPED=ON \
     -P tests/windows/check_dll_image.cmake >"$work/dll.log" 2>&1; then
  pass "packaged DLL: $(tail -1 "$work/dll.log")"
else
  cat "$work/dll.log"
  fail "packaged DLL fails the image checks"
fi
if $objdump -h "$exe" | grep -q '\.debug_'; then
  fail "authhost.exe still carries debug sections"
fi
unzip -q "$dist/qelvuxauth-$version-windows-x64-debug.zip" -d "$work/zip-debug"
if grep -rlaF -e "$first" -e "$second" -e "$root" "$zip_tree" "$work/zip-debug"; then
  fail "a build path reached the Windows files above"
fi

# ---- installed, the demo runs against the installed plug-in ----
cmake --install "$first/build-release" --prefix "$work/prefix" >/dev/null
demo "cmake --install --prefix" "$work/prefix/bin/authhost"
DESTDIR=$work/destdir cmake --install "$first/build-release" >/dev/null
demo "DESTDIR install" "$work/destdir/usr/bin/authhost"
wine_prefix=$root/build-windows/wine-prefix
demo "zip's authhost.exe under Wine" cmake/wine-run.sh "$wine_prefix" "$exe"

echo "== reproducible release: $compared files in dist/ alike in two builds, $failures problems"
[ $failures -eq 0 ]
