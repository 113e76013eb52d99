#!/usr/bin/env bash
# The release check: ./scripts/release.sh in two clones of this commit must give byte-identical
# files in dist/: one on this filesystem under a path with a space; the other on a tmpfs (which
# lists a folder in another order) under a path with a space and a non-ASCII letter, with an
# untracked file, a HOME whose .gitconfig and .rpmmacros would change what git and rpmbuild
# write, a python3 first on PATH, and verifying the first one's signed copy (--verify); the
# untracked file in none. Snapshot versions sort in commit order. Then what ships is checked as
# an administrator gets it: the
# commit named everywhere, every Linux binary within the glibc 2.17 floor, the .debs
# lintian-clean, the packaged .so and DLL stripped, hardened and with the right image, the
# installed authhost (from the .deb, from `cmake --install` into a prefix and with DESTDIR,
# in a Debian 11 root, and the zip's authhost.exe under Wine) running its demo, and the source
# archive building and passing its tests without git.
#
# Usage: scripts/test-release.sh
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib/common.sh
. scripts/lib/common.sh
# shellcheck source=scripts/buildroot/buildroot.sh
. scripts/buildroot/buildroot.sh
# shellcheck source=scripts/release-version.sh
. scripts/release-version.sh

need_packages lintian checksec dpkg-dev unzip wine64 wine qemu-user binutils python3 \
  osslsigncode gnupg openssl rpm rpmlint cpio \
  binutils-mingw-w64-x86-64 llvm-14 git cmake g++ libgtest-dev

root=$PWD
work=$(mktemp -d "${TMPDIR:-/tmp}/qelvux-release.XXXXXX")
elsewhere="$work/x é"
trap 'umount "$elsewhere" 2>/dev/null; rm -rf "$work"' EXIT
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "test-release.sh: uncommitted changes are not in the check: it builds the commit" \
       "$(git rev-parse --short HEAD)" >&2
fi
started=$SECONDS

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
pass() {
  echo "pass: $*"
}

# ---- the package helper never removes a package ----
# A stand-in apt-get that would remove gcc-multilib unless told not to.
stubs=$work/stubs
mkdir -p "$stubs"
cat >"$stubs/apt-get" <<'EOF'
#!/bin/sh
case " $* " in
  *" -s "*) echo "Remv gcc-multilib [12.2.0-3]"; echo "Inst g++-aarch64-linux-gnu" ;;
  *" install "*) case " $* " in *" --no-remove "*) exit 100 ;; esac; echo removed >"$STUB_LOG" ;;
esac
EOF
printf '#!/bin/sh\nexit 1\n' >"$stubs/dpkg-query"
printf '#!/bin/sh\necho 0\n' >"$stubs/id"
chmod +x "$stubs"/*
if STUB_LOG=$work/stub.log PATH=$stubs:$PATH bash -c '. scripts/lib/common.sh
     need_packages g++-aarch64-linux-gnu' >"$work/helper.log" 2>&1; then
  fail "need_packages succeeded where apt-get could only install by removing a package"
elif [ -e "$work/stub.log" ]; then
  fail "need_packages let apt-get remove a package"
elif grep -q 'would remove gcc-multilib.*apt-get remove gcc-multilib' "$work/helper.log"; then
  pass "need_packages removes nothing, names the conflicting package and what to do"
else
  cat "$work/helper.log"
  fail "need_packages does not name the conflicting package"
fi

# ---- snapshot versions sort as the commits were made ----
if tests/release/version_order.sh >"$work/order.log" 2>&1; then
  pass "snapshot versions: $(tail -1 "$work/order.log" | sed 's/^[^:]*: //') for dpkg and rpm"
else
  cat "$work/order.log"
  fail "snapshot versions do not sort in commit order"
fi

# ---- throw-away signing keys, for the signed copy the second build verifies ----
keys=$work/keys
mkdir -p "$keys" && chmod 700 "$keys"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$keys/ca.key" -out "$keys/ca.pem" -days 2 \
  -subj "/CN=QELVUXauth throw-away test CA" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout "$keys/signer.key" -out "$keys/signer.csr" \
  -subj "/CN=QELVUXauth throw-away code signer" 2>/dev/null
printf 'basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=codeSigning\n' \
  >"$keys/signer.ext"
openssl x509 -req -in "$keys/signer.csr" -CA "$keys/ca.pem" -CAkey "$keys/ca.key" \
  -CAcreateserial -out "$keys/signer.pem" -days 2 -extfile "$keys/signer.ext" 2>/dev/null
export GNUPGHOME=$keys/gnupg
mkdir -p "$GNUPGHOME" && chmod 700 "$GNUPGHOME"
gpg --batch --quiet --passphrase '' --quick-gen-key 'QELVUXauth throw-away <release@example.invalid>' \
  rsa2048 sign 1d 2>/dev/null
unset GNUPGHOME

# ---- two builds, different filesystems, paths, users' settings and times ----
# The first in a clone on this filesystem, with a builder's own settings, each of which would
# change a file of dist/, and a python3 found first on PATH (as a pyenv shim is), which the
# release must not run. The second on a tmpfs, which lists a folder in another order, in the
# folder the first's source archive unpacks into, verifying a signed copy of the first's dist/.
first="$work/one place/qelvuxauth"
git clone --quiet --no-local --no-hardlinks "$root" "$first"
home=$work/builder-home
mkdir -p "$home"
printf '[tar]\n\tumask = 0\n' >"$home/.gitconfig"
printf '%%vendor Somebody Else\n%%distribution Their Own\n' >"$home/.rpmmacros"
shim=$work/shim
mkdir -p "$shim"
printf '#!/bin/sh\ntouch %q\nexec /usr/bin/python3 "$@"\n' "$work/shim-ran" >"$shim/python3"
chmod +x "$shim/python3"
# An untracked file, as a developer's notes would be; its text must reach no package.
secret_note="private note $RANDOM$RANDOM, not for release"
echo "$secret_note" >"$first/docs/zz-private-notes.md"

# refused DIR FILE [ARGS...]: release.sh ARGS in DIR, with FILE changed there, must stop before
# building, name FILE, and leave no dist/.
refused() {
  local dir=$1 file=$2
  shift 2
  cp "$dir/$file" "$work/refused.orig"
  echo "# a local change" >>"$dir/$file"
  if (cd "$dir" && ./scripts/release.sh "$@" >"$work/refused.log" 2>&1); then
    fail "release.sh ran with a changed $file in ${dir#"$work"/}"
  elif grep -q 'steps differ from' "$work/refused.log" &&
       grep -qF "$file" "$work/refused.log" && [ ! -e "$dir/dist" ] &&
       [ ! -e "$dir/build-release-source" ]; then
    pass "release.sh refuses a changed $file in ${dir#"$work"/} and names it"
  else
    cat "$work/refused.log"
    fail "release.sh does not refuse a changed $file in ${dir#"$work"/}, naming it"
  fi
  cp "$work/refused.orig" "$dir/$file"
}
refused "$first" scripts/lib/common.sh

if ! (cd "$first" && HOME=$home PATH=$shim:$PATH ./scripts/release.sh >"$work/first.log" 2>&1)
then
  cat "$work/first.log"
  echo "test-release.sh: the first release build failed"
  exit 1
fi
figure "release.sh, first build" "$((SECONDS - started)) s"
cat "$first/dist/SHA256SUMS"
if [ -e "$work/shim-ran" ]; then
  fail "release.sh ran the python3 first on PATH"
else
  pass "release.sh ran none of the tools found first on the caller's PATH"
fi
version=$(sed -n 's/^Version: //p' "$first"/dist/*.buildinfo)
commit=$(git rev-parse HEAD)
signed=$work/signed
cp -a "$first/dist" "$signed"
if ! SOURCE_DATE_EPOCH=$(git log -1 --format=%ct) QELVUX_SIGN_CERT=$keys/signer.pem \
       QELVUX_SIGN_KEY=$keys/signer.key QELVUX_GPG_KEY=release@example.invalid \
       GNUPGHOME=$keys/gnupg scripts/release-sign.sh "$signed" "$version" "$commit" \
       >"$work/sign.log" 2>&1; then
  cat "$work/sign.log"
  echo "test-release.sh: release-sign.sh failed"
  exit 1
fi

mkdir -p "$elsewhere"
mount -t tmpfs -o size=2g tmpfs "$elsewhere"
source_archive=$first/dist/qelvuxauth-$version.tar.gz
mkdir -p "$elsewhere/a longer/path"
tar -xzf "$source_archive" -C "$elsewhere/a longer/path"
second="$elsewhere/a longer/path/qelvuxauth-$version"
echo "$secret_note" >"$second/docs/zz-private-notes.md"
refused "$second" scripts/release-rpm.sh --source "$source_archive"
second_started=$SECONDS
if (cd "$second" && ./scripts/release.sh --source "$source_archive" --verify "$signed" \
      >"$work/second.log" 2>&1); then
  pass "release.sh --source --verify of the signed release: every file identical, signatures removed"
elif [ -f "$second/dist/SHA256SUMS" ]; then
  tail -30 "$work/second.log"
  fail "release.sh --source --verify of the signed release found differences"
else
  cat "$work/second.log"
  echo "test-release.sh: the second release build failed"
  exit 1
fi
figure "release.sh, second build" "$((SECONDS - second_started)) s"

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

# ---- what the release names ----
dist=$first/dist
buildinfo=$(find "$dist" -name '*.buildinfo')
want_version=$(release_version)
if [ "$version" = "$want_version" ]; then
  pass "the version is $version"
else
  fail "the version is '$version', not $want_version"
fi
if (cd "$dist" && sha256sum --check --quiet SHA256SUMS) &&
   [ "$(wc -l <"$dist/SHA256SUMS")" -eq "$(($(ls "$dist" | wc -l) - 1))" ]; then
  pass "SHA256SUMS holds and covers every file"
else
  fail "SHA256SUMS does not match or cover the files"
fi
for name in "qelvuxauth_${version}_amd64.deb" "qelvuxauth_${version}_arm64.deb" \
            "qelvuxauth-$version-1.x86_64.rpm" "qelvuxauth-$version-1.aarch64.rpm" \
            "qelvuxauth-$version-linux-x86_64.tar.gz" "qelvuxauth-$version-linux-aarch64.tar.gz" \
            "qelvuxauth-$version-windows-x64.zip" "qelvuxauth-$version.tar.gz" \
            "qelvuxauth-$version.buildinfo" "qelvuxauth-$version.spdx.json"; do
  [ -f "$dist/$name" ] || fail "dist/ has no $name"
done
if grep -qx "Commit: $commit" "$buildinfo" &&
   grep -qx "Source-Date-Epoch: $(git log -1 --format=%ct)" "$buildinfo" &&
   grep -Eq '^ gcc-10 [^ ]+ amd64$' "$buildinfo" && grep -Eq '^ libc6-dev [^ ]+ amd64$' "$buildinfo" &&
   grep -Eq '^ g\+\+-mingw-w64-x86-64-posix [^ ]+ amd64$' "$buildinfo"; then
  pass "the .buildinfo names the commit, its time and the toolchains' versions"
else
  cat "$buildinfo"
  fail "the .buildinfo lacks the commit, its time or a toolchain's version"
fi
# What else wrote a shipped byte: CPack's libarchive and zlib, help2man's perl, and the python3
# that ran (Debian's: release.sh runs with its own PATH).
python_package=$(dpkg -S "$(readlink -f /usr/bin/python3)" | cut -d: -f1)
unrecorded=""
for package in libarchive13 zlib1g perl-base "$python_package"; do
  grep -Eq "^ $package [^ ]+ [a-z0-9]+\$" "$buildinfo" || unrecorded="$unrecorded $package"
done
if [ -z "$unrecorded" ] && grep -qx 'Build-Path: /usr/sbin:/usr/bin:/sbin:/bin' "$buildinfo"; then
  pass "the .buildinfo names libarchive, zlib, perl, $python_package and the PATH"
else
  fail "the .buildinfo lacks${unrecorded:- the PATH}"
fi
# Every archive's entries in order of their names (a folder's with its "/"), whatever order the
# filesystem gave them; the source archive is git's, in the order of the commit's tree, and only
# regular modes whatever the builder's tar.umask.
unsorted=""
for archive in "$dist"/*.tar.gz "$dist"/*.zip; do
  [ "$archive" != "$dist/qelvuxauth-$version.tar.gz" ] || continue
  case $archive in
    *.zip) unzip -Z1 "$archive" ;;
    *) tar -tzf "$archive" ;;
  esac | LC_ALL=C sort -c 2>/dev/null || unsorted="$unsorted $(basename "$archive")"
done
if [ -z "$unsorted" ]; then
  pass "every .tar.gz and .zip lists its entries in order of their names"
else
  fail "entries not in order of their names in:$unsorted"
fi
if tar -tvzf "$dist/qelvuxauth-$version.tar.gz" |
   grep -Ev '^(-rw-r--r--|-rwxr-xr-x|drwxr-xr-x|lrwxrwxrwx) '; then
  fail "the source archive holds the entries above, of another mode than 644, 755 or a link's"
else
  pass "the source archive's modes are 644 and 755, whatever the builder's tar.umask"
fi
# The verifying recipe names the package that differs before it builds anything.
mkdir -p "$work/other-env"
sed 's/^\( gcc-10\) [^ ]* /\1 0.0-other /' "$buildinfo" >"$work/other-env/x.buildinfo"
cp "$dist/SHA256SUMS" "$work/other-env/"
# In the second folder: a failed run leaves no dist/, not even a part.
if (cd "$second" && ./scripts/release.sh --source "$source_archive" --verify "$work/other-env" \
      >"$work/verify.log" 2>&1); then
  fail "release.sh --verify accepted another build environment"
elif grep -q 'gcc-10 in the build root: published 0.0-other, here ' "$work/verify.log" &&
     [ ! -e "$second/build-release-source/qelvuxauth-$version/build-release" ] &&
     [ ! -e "$second/dist" ] && [ ! -e "$second/dist.new" ]; then
  pass "release.sh --verify names the package that differs, before building, and leaves no dist/"
else
  cat "$work/verify.log"
  fail "release.sh --verify does not name the package that differs"
fi

# The SBOM: every file of dist/ and of its packages with its SHA-256, and the runtime libraries
# linked into each binary with their licences and versions.
if python3 scripts/check_release_sbom.py "$dist" "$version" >"$work/sbom.log" 2>&1; then
  pass "the SBOM: $(cat "$work/sbom.log")"
else
  cat "$work/sbom.log"
  fail "the SBOM does not match dist/"
fi

# ---- the floor: what every shipped ELF file needs of the system ----
# glibc_floor FILE: the newest GLIBC_ version FILE needs; fails on any GLIBCXX_ or CXXABI_.
glibc_floor() {
  local needs
  needs=$(readelf -W -V "$1" | sed -n 's/.*Name: \([A-Z]*_[0-9.]*\).*/\1/p' | sort -u)
  if grep -Eq '^(GLIBCXX|CXXABI)_' <<<"$needs"; then
    echo "C++ runtime: $(grep -E '^(GLIBCXX|CXXABI)_' <<<"$needs" | tr '\n' ' ')"
    return 1
  fi
  sed -n 's/^GLIBC_//p' <<<"$needs" | sort -V | tail -1
}
version_le() { [ "$(printf '%s\n%s\n' "$1" "$2" | sort -V | head -1)" = "$1" ]; }

build_id() { readelf -n "$1" 2>/dev/null | sed -n 's/.*Build ID: //p'; }

# version_note FILE: the descriptor of FILE's QELVUX version note, checked against the layout
# authhost reads: owner "QELVUX" (7 bytes with the NUL), type 1, a NUL-terminated text.
version_note() {
  local raw=$work/note.bin
  # readelf reads any target's files; its hex dump, words as they are stored, back to bytes.
  readelf -x .note.qelvux.version "$1" 2>/dev/null |
    sed -n 's/^ *0x[0-9a-f]* \(\([0-9a-f]\{2,8\} \)\{1,4\}\).*/\1/p' | tr -d ' \n' |
    perl -ne 'print pack("H*", $_)' >"$raw"
  [ -s "$raw" ] || return 1
  local header
  header=$(od -An -tu4 -N12 "$raw" | tr -s ' ')
  local descsz
  descsz=$(awk '{print $2}' <<<"$header")
  [ "$(awk '{print $1, $3}' <<<"$header")" = "7 1" ] || return 1
  [ "$(dd if="$raw" bs=1 skip=12 count=7 2>/dev/null | od -An -c | tr -d ' \n')" = 'QELVUX\0' ] ||
    return 1
  [ "$(dd if="$raw" bs=1 skip=$((20 + descsz - 1)) count=1 2>/dev/null | od -An -tu1 | tr -d ' ')" = 0 ] ||
    return 1
  dd if="$raw" bs=1 skip=20 count=$((descsz - 1)) 2>/dev/null
}
readelf -W -S "$(find "$first/build-release-source" -path '*build-release/bin/QELVUXAUTH64.so')" |
  grep -q ' \.note\.qelvux\.version  *NOTE .* A ' ||
  fail "the .so's version note is not an allocated SHT_NOTE section"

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
  if [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] &&
     dpkg-deb -f "$deb" Description | grep -qF "Built from commit $commit."; then
    pass "$arch: the .deb is version $version and names the commit"
  else
    fail "$arch: the .deb's version is $(dpkg-deb -f "$deb" Version), not $version, or its" \
         "description does not name the commit"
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
  if [ "$(version_note "$so")" = "$version" ] && strings -a "$so" | grep -qxF "$version"; then
    pass "$arch: the .so's version note says $version"
  else
    fail "$arch: the .so carries no version note saying $version"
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

  # The man page's numbered steps: one tagged paragraph each, none broken in two.
  local page=$tree/deb/usr/share/man/man1/authhost.1.gz
  if [ "$(zcat "$page" | sed -n '/^\.SS "Steps:"/,/^\.PP/p' | grep -c '^\.IP [0-9]\. 4$')" -eq 6 ] &&
     ! zcat "$page" | sed -n '/^\.SS "Steps:"/,/^\.PP/p' | grep -qx '\.IP'; then
    pass "$arch: the man page lists the six steps"
  else
    zcat "$page" | sed -n '/^\.SS "Steps:"/,/^\.PP/p'
    fail "$arch: the man page's steps are garbled"
  fi

  mkdir -p "$tree/tgz" "$tree/debug"
  tar -xzf "$tgz" -C "$tree/tgz"
  for binary in QELVUXAUTH64.so authhost; do
    cmp -s "$plugin_dir/$binary" "$(find "$tree/tgz" -name "$binary" -type f)" ||
      fail "$arch: $binary differs between the .deb and the .tar.gz"
  done

  # The RPM: the same binaries in the RHEL-family layout, rpmlint-clean.
  local rpm=$dist/qelvuxauth-$version-1.$processor.rpm
  if rpmlint -c packaging/rpmlint.toml "$rpm" >"$work/rpmlint.log" 2>&1 &&
     grep -q ' 0 errors, 0 warnings' "$work/rpmlint.log"; then
    pass "$arch: rpmlint: no errors, no warnings (packaging/rpmlint.toml gives each filter's reason)"
  else
    cat "$work/rpmlint.log"
    fail "$arch: rpmlint found errors or warnings"
  fi
  local listed
  listed=$(rpm -qlp "$rpm" 2>/dev/null)
  for want in /usr/lib64/qelvuxauth/QELVUXAUTH64.so /usr/lib64/qelvuxauth/authhost /usr/bin/authhost \
              /usr/include/qelvuxauth/host_interface.h /usr/share/man/man1/authhost.1.gz \
              /usr/share/licenses/qelvuxauth/LICENSE /usr/share/doc/qelvuxauth/NEWS; do
    grep -qx "$want" <<<"$listed" || fail "$arch: the RPM does not hold $want"
  done
  mkdir -p "$tree/rpm"
  (cd "$tree/rpm" && rpm2cpio "$rpm" | cpio -idm --quiet)
  for binary in QELVUXAUTH64.so authhost; do
    cmp -s "$tree/rpm/usr/lib64/qelvuxauth/$binary" "$(find "$tree/tgz" -name "$binary" -type f)" ||
      fail "$arch: $binary differs between the RPM and the .tar.gz"
  done
  if [ "$(rpm -qp --qf '%{VERSION} %{ARCH}' "$rpm" 2>/dev/null)" = "$version $processor" ] &&
     [ "$(readlink "$tree/rpm/usr/bin/authhost")" = ../lib64/qelvuxauth/authhost ] &&
     rpm -qp --qf '%{DESCRIPTION}' "$rpm" 2>/dev/null | grep -qF "Built from commit $commit."; then
    pass "$arch: the RPM: $version, /usr/lib64/qelvuxauth, the .tar.gz's binaries, the commit named"
  else
    fail "$arch: the RPM's version, architecture, authhost link or description is wrong"
  fi
  # Installed and erased in a root of its own, whose folders the filesystem package would own:
  # rpm -e takes away everything rpm -i put there.
  local rpm_root=$tree/rpm-root left
  mkdir -p "$rpm_root"/usr/bin "$rpm_root"/usr/lib64 "$rpm_root"/usr/include \
    "$rpm_root"/usr/share/doc "$rpm_root"/usr/share/licenses "$rpm_root"/usr/share/man/man1
  rpm --root "$rpm_root" --dbpath /var/lib/rpm --initdb
  (cd "$rpm_root" && find . -path ./var -prune -o -print | sort) >"$tree/rpm-before"
  if rpm --root "$rpm_root" --dbpath /var/lib/rpm -i --nodeps --ignorearch "$rpm" 2>/dev/null &&
     [ -f "$rpm_root/usr/lib64/qelvuxauth/QELVUXAUTH64.so" ] &&
     rpm --root "$rpm_root" --dbpath /var/lib/rpm -e --nodeps qelvuxauth 2>/dev/null; then
    left=$(cd "$rpm_root" && find . -path ./var -prune -o -print | sort |
           comm -13 "$tree/rpm-before" -)
    if [ -z "$left" ]; then
      pass "$arch: rpm -i then rpm -e in a root leaves its tree as it was"
    else
      fail "$arch: rpm -e left behind: $left"
    fi
  else
    fail "$arch: the RPM does not install or erase in a root of its own"
  fi

  # The floor, over every ELF file of both packages; the .deb's Depends says the same.
  local elf floor newest=0 checked=0
  while IFS= read -r elf; do
    checked=$((checked + 1))
    if ! floor=$(glibc_floor "$elf"); then
      fail "$arch: ${elf#"$tree"/} needs the $floor"
    elif version_le "$floor" 2.17; then
      version_le "$floor" "$newest" || newest=$floor
    else
      fail "$arch: ${elf#"$tree"/} needs GLIBC_$floor, past the 2.17 floor"
    fi
  done < <(find "$tree/deb" "$tree/tgz" "$tree/rpm" -type f -exec sh -c \
             'head -c4 "$1" | grep -q "ELF" && echo "$1"' sh {} \;)
  [ $checked -ge 6 ] || fail "$arch: only $checked ELF files found to check the floor of"
  pass "$arch: $checked ELF files need at most GLIBC_$newest and no C++ runtime"
  # What README.md and docs/release.md promise of each binary is what it needs.
  local label=$processor wrong=""
  [ "$processor" != x86_64 ] || label=x86-64
  [ "$processor" != aarch64 ] || label=arm64
  for binary in QELVUXAUTH64.so authhost; do
    floor=$(glibc_floor "$plugin_dir/$binary") || floor=none
    grep -qF "| \`$binary\` ($label) | \`GLIBC_$floor\` |" docs/release.md ||
      wrong="$wrong docs/release.md($binary)"
    grep -qF "| \`$binary\`, $label | glibc $floor" README.md || wrong="$wrong README.md($binary)"
  done
  if [ -z "$wrong" ]; then
    pass "$arch: README.md and docs/release.md give each binary's glibc floor as it is"
  else
    fail "$arch: the glibc floor written in$wrong is not what the binary needs"
  fi
  if [ "$(dpkg-deb -f "$deb" Depends)" = "libc6 (>= $newest)" ]; then
    pass "$arch: the .deb depends on libc6 (>= $newest), what its binaries need"
  else
    fail "$arch: the .deb depends on '$(dpkg-deb -f "$deb" Depends)', its binaries on" \
         "GLIBC_$newest"
  fi

  # The split-off symbols belong to exactly these binaries, beside them and under their build
  # IDs; the archive holds files and links only, so unpacking it over an installation changes
  # no folder.
  local debug_archive=$dist/qelvuxauth-$version-linux-$processor-debug.tar.gz
  tar -xzf "$debug_archive" -C "$tree/debug"
  if tar -tvzf "$debug_archive" | grep -v '^[-l]'; then
    fail "$arch: the debug archive holds entries that are not files or links (above)"
  else
    pass "$arch: the debug archive holds files and links only"
  fi
  local debug_file
  for binary in QELVUXAUTH64.so authhost; do
    debug_file=$(find "$tree/debug" -name "$binary.debug")
    if [ -n "$debug_file" ] &&
       [ "$(build_id "$debug_file")" = "$(build_id "$plugin_dir/$binary")" ]; then
      pass "$arch: $binary.debug has the build ID of $binary"
    else
      fail "$arch: no $binary.debug with the build ID of $binary in the debug archive"
    fi
    # Where gdb looks whichever package installed the binary: /usr/lib/debug/.build-id/.
    local id link
    id=$(build_id "$plugin_dir/$binary")
    link=$tree/debug/lib/debug/.build-id/${id:0:2}/${id:2}.debug
    if [ -L "$link" ] && [ "$(readlink -f "$link")" = "$(readlink -f "$debug_file")" ]; then
      pass "$arch: lib/debug/.build-id/${id:0:2}/${id:2}.debug leads to $binary.debug"
    else
      fail "$arch: no link from lib/debug/.build-id/ by $binary's build ID to $binary.debug"
    fi
  done
  demo "$arch: the .deb's /usr/bin/authhost" "$@" "$tree/deb/usr/bin/authhost"
  if [ "$("$@" "$tree/deb/usr/bin/authhost" --version)" = \
       "$(printf 'authhost %s\ncommit %s' "$version" "$commit")" ]; then
    pass "$arch: authhost --version names $version and the commit"
  else
    fail "$arch: authhost --version does not say $version and commit $commit"
  fi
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
tests/thread_checkers/check_release_plugin.sh "$work/amd64/deb" "$work/amd64/debug" ||
  fail "amd64: helgrind or drd with the shipped suppressions on the .so and its debug file"
check_linux arm64 aarch64 qemu-aarch64 -L /usr/aarch64-linux-gnu

# ---- the Windows zip ----
zip=$dist/qelvuxauth-$version-windows-x64.zip
zip_tree=$work/zip
unzip -q "$zip" -d "$zip_tree"
dll=$(find "$zip_tree" -name QELVUXAUTH64.dll)
exe=$(find "$zip_tree" -name authhost.exe)
objdump=x86_64-w64-mingw32-objdump
unzip -q "$dist/qelvuxauth-$version-windows-x64-debug.zip" -d "$work/zip-debug"
dll_pdb=$(find "$work/zip-debug" -name QELVUXAUTH64.pdb -type f)
exe_pdb=$(find "$work/zip-debug" -name authhost.pdb -type f)
if cmake -DOBJDUMP=$objdump -DDLL="$dll" -DMODULE_NAME=QELVUXAUTH64 \
     -DEXPORTS_LIST=plugin/exports.list -DENTRY_POINT=qelvuxDllStartup -DSTRIPPED=ON \
     -DPDBUTIL=llvm-pdbutil-14 -DPDB="$dll_pdb" \
     -P tests/windows/check_dll_image.cmake >"$work/dll.log" 2>&1; then
  pass "packaged DLL: $(tail -1 "$work/dll.log")"
else
  cat "$work/dll.log"
  fail "packaged DLL fails the image checks"
fi
# Each PDB is the one its image names, in a symbol store's layout, naming the source as the
# source archive unpacks and system headers alone.
for pair in "$dll|$dll_pdb|kvrsecClientAuthPluginInit|tests/windows/pdb_functions.txt" \
            "$exe|$exe_pdb|main|"; do
  IFS='|' read -r image pdb publics functions <<<"$pair"
  if cmake -DOBJDUMP=$objdump -DPDBUTIL=llvm-pdbutil-14 -DIMAGE="$image" -DPDB="$pdb" \
       -DPUBLICS="$publics" ${functions:+-DFUNCTIONS_FILE="$functions"} -DSTORE_LAYOUT=ON \
       "-DSOURCE_PREFIXES=/usr/src/qelvuxauth-$(project_version)/|/usr/x86_64-w64-mingw32/include/|/usr/lib/gcc/x86_64-w64-mingw32/|/usr/lib/llvm-14/lib/clang/" \
       -P tests/windows/check_pdb.cmake >"$work/pdb.log" 2>&1; then
    pass "$(basename "$image"): $(tail -1 "$work/pdb.log" | sed 's|^.*/zip-debug/||')"
  else
    cat "$work/pdb.log"
    fail "$(basename "$image"): its PDB in the debug zip fails the PDB checks"
  fi
done
# The version resource's strings are UTF-16: FileVersion and ProductVersion.
if [ "$(strings -a -el "$dll" | grep -cxF "$version")" -ge 2 ]; then
  pass "the DLL's version resource says $version"
else
  fail "the DLL's version resource does not say $version"
fi
# Its numeric version orders snapshots as the text does (the commit count fourth), and its
# Comments string names the commit.
count=$(sed -n 's/^[0-9.]*+git\([0-9]*\)\..*/\1/p' <<<"$version")
want_numbers=$(project_version | awk -F. -v build="${count:-0}" '{ print $1 "." $2 "." $3 "." build }')
numbers=$(python3 -c 'import struct, sys
data = open(sys.argv[1], "rb").read()
at = data.find(struct.pack("<I", 0xFEEF04BD))
ms, ls = struct.unpack_from("<II", data, at + 8) if at >= 0 else (0, 0)
print("%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF))' "$dll")
if [ "$numbers" = "$want_numbers" ] && strings -a -el "$dll" | grep -qxF "commit $commit"; then
  pass "the DLL's numeric version is $numbers and its Comments name the commit"
else
  fail "the DLL's numeric version is $numbers, not $want_numbers, or it does not name the commit"
fi
# GetTickCount64 is Windows 6.0's (Vista): the header must not promise less.
for image in "$dll" "$exe"; do
  header=$($objdump -p "$image")
  os=$(awk '/^MajorOSystemVersion/ {major=$2} /^MinorOSystemVersion/ {print major "." $2}' \
       <<<"$header")
  subsystem=$(awk '/^MajorSubsystemVersion/ {major=$2} /^MinorSubsystemVersion/ {print major "." $2}' \
              <<<"$header")
  if [ "$os" = "6.0" ] && [ "$subsystem" = "6.0" ]; then
    pass "$(basename "$image"): the header says Windows 6.0"
  else
    fail "$(basename "$image"): the header says OS $os, subsystem $subsystem, not 6.0"
  fi
done
if $objdump -h "$exe" | grep -q '\.debug_'; then
  fail "authhost.exe still carries debug sections"
fi
if grep -rlaF -e "$first" -e "$second" -e "$root" "$zip_tree" "$work/zip-debug"; then
  fail "a build path reached the Windows files above"
fi

# ---- what every archive holds, and what none may ----
mkdir -p "$work/source"
tar -xzf "$dist/qelvuxauth-$version.tar.gz" -C "$work/source"
source_tree=$work/source/qelvuxauth-$version
for tree in "$work/amd64/deb" "$work/amd64/tgz" "$work/amd64/rpm" "$work/amd64/debug" \
            "$work/arm64/deb" "$work/arm64/tgz" "$work/arm64/rpm" "$work/arm64/debug" \
            "$zip_tree" "$work/zip-debug" "$source_tree"; do
  for name in LICENSE NEWS SECURITY.md THIRD-PARTY-NOTICES; do
    [ -n "$(find "$tree" -name "$name" -type f)" ] || fail "no $name in ${tree#"$work"/}"
  done
done
pass "LICENSE, NEWS, SECURITY.md and THIRD-PARTY-NOTICES in every package and archive"
# The notices name what is linked into each binary, with the licences' texts.
notices=$(find "$zip_tree" -name THIRD-PARTY-NOTICES)
for want in "GCC RUNTIME LIBRARY EXCEPTION" "winpthreads" "Zope Public License" \
            "Permission is hereby granted"; do
  grep -q "$want" "$notices" || fail "THIRD-PARTY-NOTICES lacks '$want'"
done
grep -q 'GCC-exception-3.1' "$work/amd64/deb/usr/share/doc/qelvuxauth/copyright" ||
  fail "the .deb's copyright file does not name libstdc++'s licence"
if grep -rlaF -e "$secret_note" "$work/amd64" "$work/arm64" "$zip_tree" "$work/zip-debug" \
     "$work/source" ||
   find "$work/amd64" "$work/arm64" "$zip_tree" "$work/source" -name 'zz-private-notes*' | grep .
then
  fail "an untracked file of the checkout reached the files above"
else
  pass "the untracked file reached no package"
fi
if grep -rlaF -e "$first" -e "$second" -e "$root" "$work/amd64" "$work/arm64"; then
  fail "a build path reached the files above"
else
  pass "no build path in any packaged or debug file"
fi

# ---- installed, the demo runs against the installed plug-in ----
release_build=$first/build-release-source/qelvuxauth-$version/build-release
cmake --install "$release_build" --prefix "$work/prefix" >/dev/null
demo "cmake --install --prefix" "$work/prefix/bin/authhost"
DESTDIR=$work/destdir cmake --install "$release_build" >/dev/null
demo "DESTDIR install" "$work/destdir/usr/bin/authhost"
wine_prefix=$root/build-windows/wine-prefix
demo "zip's authhost.exe under Wine" cmake/wine-run.sh "$wine_prefix" "$exe"

# ---- signatures, with the throw-away keys made above ----
if grep -q 'authhost.exe are not signed' "$work/first.log" &&
   grep -q 'SHA256SUMS is not signed' "$work/first.log"; then
  pass "an unsigned release says so"
else
  fail "release.sh does not say that the release is unsigned"
fi
# The signed copy of dist/ made above, with the throw-away keys.
export GNUPGHOME=$keys/gnupg
if gpg --batch --quiet --verify "$signed/SHA256SUMS.asc" "$signed/SHA256SUMS" 2>/dev/null &&
   (cd "$signed" && sha256sum --check --quiet SHA256SUMS); then
  pass "SHA256SUMS.asc: gpg --verify holds, and SHA256SUMS over the signed files"
else
  fail "the signed release's SHA256SUMS.asc or SHA256SUMS does not hold"
fi
cp "$signed/SHA256SUMS" "$work/tampered"
sed -i '1s/^./x/' "$work/tampered"
! gpg --batch --quiet --verify "$signed/SHA256SUMS.asc" "$work/tampered" 2>/dev/null ||
  fail "gpg --verify accepted a changed SHA256SUMS"
python3 scripts/check_release_sbom.py "$signed" "$version" >"$work/sbom.log" 2>&1 ||
  { cat "$work/sbom.log"; fail "the signed release's SBOM does not match it"; }
unzip -q "$signed/qelvuxauth-$version-windows-x64.zip" -d "$work/signed-zip"
for image in QELVUXAUTH64.dll authhost.exe; do
  file=$(find "$work/signed-zip" -name "$image")
  if osslsigncode verify -CAfile "$keys/ca.pem" -in "$file" >"$work/verify-sig.log" 2>&1; then
    pass "$image: osslsigncode verify holds against the throw-away CA"
  else
    cat "$work/verify-sig.log"
    fail "$image: the Authenticode signature does not verify"
  fi
  osslsigncode remove-signature -in "$file" -out "$work/$image.unsigned" >/dev/null 2>&1
  if cmp -s "$work/$image.unsigned" "$(find "$zip_tree" -name "$image")"; then
    pass "$image: with the signature removed, the unsigned release's bytes"
  else
    fail "$image: removing the signature does not give back the unsigned release's bytes"
  fi
done
unset GNUPGHOME

# ---- on Debian 11: the .deb installs and runs, the .tar.gz's authhost runs ----
# A copy of a plain bullseye root (kept between runs), which this check may change.
plain=$(buildroot_ensure plain)
old=$work/bullseye
cp -a "$plain" "$old"
cp "$dist/qelvuxauth_${version}_amd64.deb" "$old/tmp/"
cp -a "$work/amd64/tgz" "$old/tmp/tgz"
# With a /proc of its own: authhost finds the plug-in beside its real path through it.
in_old() {
  unshare --mount --propagation private -- \
    sh -c 'mount -t proc proc "$1/proc" && exec chroot "$@"' sh "$old" "$@"
}
if in_old dpkg -i "/tmp/qelvuxauth_${version}_amd64.deb" >"$work/old.log" 2>&1; then
  pass "Debian 11 (glibc $(in_old dpkg-query -W -f='${Version}' libc6)): the .deb installs"
  demo "Debian 11: the installed authhost" in_old authhost
  in_old dpkg --purge qelvuxauth >>"$work/old.log" 2>&1 || fail "Debian 11: dpkg --purge failed"
  if in_old sh -c 'ls -d /usr/lib/x86_64-linux-gnu/qelvuxauth /usr/share/doc/qelvuxauth \
                         /usr/bin/authhost /usr/include/qelvuxauth' 2>/dev/null; then
    fail "Debian 11: dpkg --purge left the files above"
  fi
else
  cat "$work/old.log"
  fail "Debian 11: the .deb does not install"
fi
old_tgz_authhost=$(cd "$old" && find tmp/tgz -path '*/bin/authhost')
demo "Debian 11: the .tar.gz's authhost" in_old "/$old_tgz_authhost"
# arm64 against bullseye's arm64 C library (the build root's cross sysroot).
build_root=$(buildroot_path)
demo "Debian 11 arm64 C library: the .tar.gz's authhost" \
  qemu-aarch64 -L "$build_root/usr/aarch64-linux-gnu" \
  "$(find "$work/arm64/tgz" -path '*/bin/authhost')"
rm -rf "$old"

# ---- the source archive builds and passes its tests without git ----
if [ -e "$source_tree/.git" ]; then
  fail "the source archive holds .git"
fi
if (cd "$source_tree" && run_logged "$work/source.log" cmake --workflow --preset default); then
  pass "the source archive builds and passes its tests without git"
  "$source_tree/build/bin/authhost" --version | head -1 | grep -qxF "authhost $version" ||
    fail "the source archive's build does not say $version"
else
  fail "the source archive does not build or pass its tests"
fi

figure "release check" "$((SECONDS - started)) s"
echo "== reproducible release: $compared files in dist/ alike in two builds, $failures problems"
[ $failures -eq 0 ]
