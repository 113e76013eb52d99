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

need_packages lintian checksec dpkg-dev fakeroot unzip wine64 wine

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
version=$(sed -n 's/^project([a-z]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=$dist/qelvuxauth_${version}_amd64.deb
tgz=$dist/qelvuxauth-$version-linux-x86_64.tar.gz
zip=$dist/qelvuxauth-$version-windows-x64.zip
if (cd "$dist" && sha256sum --check --quiet SHA256SUMS); then
  pass "SHA256SUMS holds"
else
  fail "SHA256SUMS does not match the files"
fi

if lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1; then
  pass "lintian: no errors, no warnings"
else
  cat "$work/lintian.log"
  fail "lintian found errors or warnings"
fi
if [ "$(dpkg-deb -f "$deb" Version)" = "$version" ]; then
  pass "the .deb is version $version"
else
  fail "the .deb's version is $(dpkg-deb -f "$deb" Version), not $version"
fi

deb_tree=$work/deb
dpkg-deb -x "$deb" "$deb_tree"
plugin_dir=$(dirname "$(find "$deb_tree" -name QELVUXAUTH64.so)")
so=$plugin_dir/QELVUXAUTH64.so
if tests/hardening/check_elf_hardening.sh --stripped "$so" plugin/exports.list >"$work/elf.log"
then
  pass "packaged .so: $(tail -1 "$work/elf.log" | sed 's/.*: //')"
else
  cat "$work/elf.log"
  fail "packaged .so fails the hardening checks"
fi
csv=$(checksec --output=csv --file="$so")
for want in "Full RELRO" "Canary found" "NX enabled" "No Symbols"; do
  grep -q "$want" <<<"$csv" || fail "checksec on the .so: no '$want' in $csv"
done
[ "$(cut -d, -f8 <<<"$csv")" = "Yes" ] || fail "checksec on the .so: not fortified ($csv)"
pass "checksec: $(cut -d, -f1-8 <<<"$csv")"
csv=$(checksec --output=csv --file="$plugin_dir/authhost")
for want in "Full RELRO" "Canary found" "NX enabled" "PIE enabled" "No Symbols"; do
  grep -q "$want" <<<"$csv" || fail "checksec on authhost: no '$want' in $csv"
done
[ "$(cut -d, -f8 <<<"$csv")" = "Yes" ] || fail "checksec on authhost: not fortified ($csv)"
pass "checksec authhost: $(cut -d, -f1-8 <<<"$csv")"

tgz_tree=$work/tgz
mkdir -p "$tgz_tree"
tar -xzf "$tgz" -C "$tgz_tree"
for binary in QELVUXAUTH64.so authhost; do
  cmp -s "$plugin_dir/$binary" "$(find "$tgz_tree" -name "$binary" -type f)" ||
    fail "$binary differs between the .deb and the .tar.gz"
done

# The split-off symbols belong to exactly these binaries, and no build path reached anything.
debug_tree=$work/debug
mkdir -p "$debug_tree"
tar -xzf "$dist/qelvuxauth-$version-linux-x86_64-debug.tar.gz" -C "$debug_tree"
build_id() { readelf -n "$1" 2>/dev/null | sed -n 's/.*Build ID: //p'; }
for binary in QELVUXAUTH64.so authhost; do
  debug_file=$(find "$debug_tree" -name "$binary.debug")
  if [ -n "$debug_file" ] && [ "$(build_id "$debug_file")" = "$(build_id "$plugin_dir/$binary")" ]
  then
    pass "$binary.debug has the build ID of $binary"
  else
    fail "no $binary.debug with the build ID of $binary in the debug archive"
  fi
done
if grep -rlaF -e "$first" -e "$second" -e "$root" "$deb_tree" "$tgz_tree" "$debug_tree"; then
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

# ---- installed, the demo runs against the installed plug-in ----
demo() {  # demo NAME COMMAND...: the demo must exit 0 and load the plug-in it was given
  local name=$1
  shift
  if "$@" >"$work/demo.log" 2>&1; then
    pass "$name: the demo exits 0"
  else
    cat "$work/demo.log"
    fail "$name: the demo failed"
  fi
}
demo ".deb's /usr/bin/authhost" "$deb_tree/usr/bin/authhost"
[ "$("$deb_tree/usr/bin/authhost" --version | head -1)" = "authhost $version" ] ||
  fail "authhost --version does not say $version"
cmake --install "$first/build-release" --prefix "$work/prefix" >/dev/null
demo "cmake --install --prefix" "$work/prefix/bin/authhost"
DESTDIR=$work/destdir cmake --install "$first/build-release" >/dev/null
demo "DESTDIR install" "$work/destdir/usr/bin/authhost"
wine_prefix=$root/build-windows/wine-prefix
demo "zip's authhost.exe under Wine" cmake/wine-run.sh "$wine_prefix" "$exe"

echo "== reproducible release: $compared files in dist/ alike in two builds, $failures problems"
[ $failures -eq 0 ]
