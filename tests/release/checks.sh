# The release checks, one function each (check_NAME); tests/release/CMakeLists.txt is their
# table. Each reads the dist/ of the fixture (make_dist.sh) through the names common.sh sets.
# shellcheck shell=bash
# shellcheck disable=SC2154 # state, dist, version and the others: set by common.sh
# shellcheck disable=SC2119,SC2012

# refused DIR FILE [ARGS...]: release.sh ARGS in DIR, with FILE changed there, must stop before
# building, name FILE, and leave no dist/.
refused() {
  local dir=$1 file=$2 log
  shift 2
  log=$(mktemp "$state/refused.XXXXXX")
  cp "$dir/$file" "$log.orig"
  echo "# a local change" >>"$dir/$file"
  if (cd "$dir" && ./scripts/release.sh "$@" >"$log" 2>&1); then
    fail "release.sh ran with a changed $file in ${dir#"$state"/}"
  elif grep -q 'steps differ from' "$log" && grep -qF "$file" "$log" && [ ! -e "$dir/dist" ] &&
       [ ! -e "$dir/build-release-source" ]; then
    pass "release.sh refuses a changed $file in ${dir#"$state"/} and names it"
  else
    cat "$log"
    fail "release.sh does not refuse a changed $file in ${dir#"$state"/}, naming it"
  fi
  cp "$log.orig" "$dir/$file"
}

check_refuses_changed_steps() {
  local clone
  clone="$(scratch refuses)/a clone"
  git clone --quiet --no-local --no-hardlinks "$root" "$clone"
  refused "$clone" scripts/lib/common.sh
}

check_version_order() {
  local log
  log=$(scratch version-order)/order.log
  if tests/release/version_order.sh >"$log" 2>&1; then
    pass "snapshot versions: $(tail -1 "$log" | sed 's/^[^:]*: //') for dpkg and rpm"
  else
    cat "$log"
    fail "snapshot versions do not sort in commit order"
  fi
}

check_path_tools() {
  if [ -e "$state/shim-ran" ]; then
    fail "release.sh ran the python3 first on PATH"
  else
    pass "release.sh ran none of the tools found first on the caller's PATH"
  fi
}

# The second build: on a tmpfs (which lists a folder in another order) under a folder named with
# a space and a non-ASCII letter, in the folder the first's source archive unpacks into, with a
# HOME whose .rpmmacros and .gitconfig would change what rpmbuild and git write, and an untracked
# file; it verifies the signed copy of the first's dist/, and every file must be the first's.
check_second_build() {
  local elsewhere="$state/x é" home=$state/second-home
  mountpoint -q "$elsewhere" 2>/dev/null && umount "$elsewhere"
  rm -rf "$elsewhere"
  mkdir -p "$elsewhere" "$home"
  mount -t tmpfs -o size=2g tmpfs "$elsewhere"
  # shellcheck disable=SC2064 # the folder now: the check runs alone in its process
  trap "umount '$elsewhere' 2>/dev/null || true" EXIT
  printf '[tar]\n\tumask = 0\n' >"$home/.gitconfig"
  printf '%%vendor Somebody Else\n%%distribution Their Own\n%%packager Them\n' >"$home/.rpmmacros"
  mkdir -p "$elsewhere/a longer/path"
  tar -xzf "$source_archive" -C "$elsewhere/a longer/path"
  local second="$elsewhere/a longer/path/qelvuxauth-$version" log=$state/second.log
  echo "$secret_note" >"$second/docs/zz-private-notes.md"
  refused "$second" scripts/release-rpm.sh --source "$source_archive"
  local started=$SECONDS
  if (cd "$second" && HOME=$home ./scripts/release.sh --source "$source_archive" --verify "$signed" \
        >"$log" 2>&1); then
    pass "release.sh --source --verify of the signed release: every file identical, signatures removed"
  elif [ -f "$second/dist/SHA256SUMS" ]; then
    tail -30 "$log"
    fail "release.sh --source --verify of the signed release found differences"
  else
    cat "$log"
    fail "the second release build failed"
    return
  fi
  release_figure "release.sh, second build" "$((SECONDS - started)) s"
  local compared=0 file name
  for file in "$dist"/*; do
    name=$(basename "$file")
    compared=$((compared + 1))
    if cmp -s "$file" "$second/dist/$name"; then
      pass "$name identical in both builds"
    else
      fail "$name differs between the two builds"
    fi
  done
  if [ "$(ls "$dist")" != "$(ls "$second/dist")" ]; then
    fail "the two builds made different sets of files"
  fi
  echo "$compared" >"$state/compared"
}

check_names() {
  local want_version name
  # shellcheck source=scripts/release-version.sh
  . scripts/release-version.sh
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
  if grep -q 'authhost.exe are not signed' "$state/first.log" &&
     grep -q 'SHA256SUMS is not signed' "$state/first.log"; then
    pass "an unsigned release says so"
  else
    fail "release.sh does not say that the release is unsigned"
  fi
}

check_buildinfo() {
  if grep -qx "Commit: $commit" "$buildinfo" &&
     grep -qx "Source-Date-Epoch: $(git log -1 --format=%ct "$commit")" "$buildinfo" &&
     grep -Eq '^ gcc-10 [^ ]+ amd64$' "$buildinfo" && grep -Eq '^ libc6-dev [^ ]+ amd64$' "$buildinfo" &&
     grep -Eq '^ g\+\+-mingw-w64-x86-64-posix [^ ]+ amd64$' "$buildinfo"; then
    pass "the .buildinfo names the commit, its time and the toolchains' versions"
  else
    cat "$buildinfo"
    fail "the .buildinfo lacks the commit, its time or a toolchain's version"
  fi
  # What else wrote a shipped byte: CPack's libarchive and zlib, help2man's perl, and the python3
  # that ran (Debian's: release.sh runs with its own PATH).
  local python_package unrecorded="" package
  python_package=$(dpkg -S "$(readlink -f /usr/bin/python3)" | cut -d: -f1)
  for package in libarchive13 zlib1g perl-base "$python_package"; do
    grep -Eq "^ $package [^ ]+ [a-z0-9]+\$" "$buildinfo" || unrecorded="$unrecorded $package"
  done
  if [ -z "$unrecorded" ] && grep -qx 'Build-Path: /usr/sbin:/usr/bin:/sbin:/bin' "$buildinfo"; then
    pass "the .buildinfo names libarchive, zlib, perl, $python_package and the PATH"
  else
    fail "the .buildinfo lacks${unrecorded:- the PATH}"
  fi
}

# Every archive's entries in order of their names (a folder's with its "/"), whatever order the
# filesystem gave them; the source archive is git's, in the order of the commit's tree, and only
# regular modes whatever the builder's tar.umask.
check_archive_order() {
  local unsorted="" archive
  for archive in "$dist"/*.tar.gz "$dist"/*.zip; do
    [ "$archive" != "$source_archive" ] || continue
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
  if tar -tvzf "$source_archive" | grep -Ev '^(-rw-r--r--|-rwxr-xr-x|drwxr-xr-x|lrwxrwxrwx) '; then
    fail "the source archive holds the entries above, of another mode than 644, 755 or a link's"
  else
    pass "the source archive's modes are 644 and 755, whatever the builder's tar.umask"
  fi
}

# The verifying recipe names the package that differs before it builds anything, and a failed
# run leaves no dist/, not even a part.
check_verify_other_environment() {
  local work there log
  work=$(scratch other-env)
  sed 's/^\( gcc-10\) [^ ]* /\1 0.0-other /' "$buildinfo" >"$work/x.buildinfo"
  cp "$dist/SHA256SUMS" "$work/"
  mkdir -p "$work/unpacked"
  tar -xzf "$source_archive" -C "$work/unpacked"
  there=$work/unpacked/qelvuxauth-$version log=$work/verify.log
  if (cd "$there" && ./scripts/release.sh --source "$source_archive" --verify "$work" \
        >"$log" 2>&1); then
    fail "release.sh --verify accepted another build environment"
  elif grep -q 'gcc-10 in the build root: published 0.0-other, here ' "$log" &&
       [ ! -e "$there/build-release-source/qelvuxauth-$version/build-release" ] &&
       [ ! -e "$there/dist" ] && [ ! -e "$there/dist.new" ]; then
    pass "release.sh --verify names the package that differs, before building, and leaves no dist/"
  else
    cat "$log"
    fail "release.sh --verify does not name the package that differs"
  fi
}

# The SBOM: every file of dist/ and of its packages with its SHA-256, the runtime libraries linked
# into each binary with their licences and versions, SPDX 2.3's rules; the signed copy's too.
check_sbom() {
  local log
  log=$(scratch sbom)/sbom.log
  if python3 scripts/check_release_sbom.py "$dist" "$version" >"$log" 2>&1; then
    pass "the SBOM: $(cat "$log")"
  else
    cat "$log"
    fail "the SBOM does not match dist/"
  fi
  if python3 scripts/check_release_sbom.py "$signed" "$version" >"$log" 2>&1; then
    pass "the signed release's SBOM: $(cat "$log")"
  else
    cat "$log"
    fail "the signed release's SBOM does not match it"
  fi
}

# ---- one Linux target: ARCH (amd64, arm64) and what it is to the packages ----
# linux_target ARCH: sets processor, deb, rpm, tree, plugin_dir and run (an emulator for a
# foreign target, as an array).
linux_target() {
  arch=$1
  case $arch in
    amd64) processor=x86_64 run=() ;;
    arm64) processor=aarch64 run=(qemu-aarch64 -L /usr/aarch64-linux-gnu) ;;
    *) echo "no Linux target $arch" >&2; return 1 ;;
  esac
  deb=$dist/qelvuxauth_${version}_$arch.deb
  rpm=$dist/qelvuxauth-$version-1.$processor.rpm
  tree=$trees/$arch
  plugin_dir=$(dirname "$(find "$tree/deb" -name QELVUXAUTH64.so)")
}

# demo NAME COMMAND...: the demo must exit 0
demo() {
  local name=$1 log
  shift
  log=$(mktemp "$state/demo.XXXXXX")
  if "$@" >"$log" 2>&1; then
    pass "$name: the demo exits 0"
  else
    cat "$log"
    fail "$name: the demo failed"
  fi
}

# The .deb, lintian-clean, with the version and commit; its binaries stripped and hardened, the
# same as the .tar.gz's; the man page's steps whole.
check_deb() {
  linux_target "$1"
  local log
  log=$(scratch "deb-$arch")/log
  if lintian --fail-on error,warning "$deb" >"$log" 2>&1; then
    pass "$arch: lintian: no errors, no warnings"
  else
    cat "$log"
    fail "$arch: lintian found errors or warnings"
  fi
  if [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] &&
     dpkg-deb -f "$deb" Description | grep -qF "Built from commit $commit."; then
    pass "$arch: the .deb is version $version and names the commit"
  else
    fail "$arch: the .deb's version is $(dpkg-deb -f "$deb" Version), not $version, or its" \
         "description does not name the commit"
  fi
  local so=$plugin_dir/QELVUXAUTH64.so
  if tests/hardening/check_elf_hardening.sh --stripped "$so" plugin/exports.list >"$log"; then
    pass "$arch: packaged .so: $(tail -1 "$log" | sed 's/.*: //')"
  else
    cat "$log"
    fail "$arch: packaged .so fails the hardening checks"
  fi
  if readelf -W -S "$so" | grep -q ' \.note\.qelvux\.version  *NOTE .* A '; then
    pass "$arch: the .so's version note is an allocated SHT_NOTE section"
  else
    fail "$arch: the .so's version note is not an allocated SHT_NOTE section"
  fi
  local binary csv want
  for binary in QELVUXAUTH64.so authhost; do
    csv=$(checksec --output=csv --file="$plugin_dir/$binary")
    for want in "Full RELRO" "Canary found" "NX enabled" "No Symbols"; do
      grep -q "$want" <<<"$csv" || fail "$arch: checksec on $binary: no '$want' in $csv"
    done
    [ "$(cut -d, -f8 <<<"$csv")" = "Yes" ] || fail "$arch: checksec: $binary not fortified ($csv)"
    pass "$arch: checksec $binary: $(cut -d, -f1-8 <<<"$csv")"
    cmp -s "$plugin_dir/$binary" "$(find "$tree/tgz" -name "$binary" -type f)" ||
      fail "$arch: $binary differs between the .deb and the .tar.gz"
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
}

# The installed authhost runs its demo; it names the version and the commit, and reads both from
# the .so's version note (authhost's own reader of it).
check_authhost() {
  linux_target "$1"
  local authhost=$tree/deb/usr/bin/authhost log
  log=$(scratch "authhost-$arch")/demo.log
  demo "$arch: the .deb's /usr/bin/authhost" "${run[@]}" "$authhost"
  if [ "$("${run[@]}" "$authhost" --version)" = \
       "$(printf 'authhost %s\ncommit %s' "$version" "$commit")" ]; then
    pass "$arch: authhost --version names $version and the commit"
  else
    fail "$arch: authhost --version does not say $version and commit $commit"
  fi
  "${run[@]}" "$authhost" >"$log" 2>&1 || true
  local mark
  mark=$(sed -n '/^plug-in /,/^[a-z]/s/.*, version \(.*\)$/\1/p' "$log" | head -1)
  if [ "$mark" = "$version (commit $commit)" ]; then
    pass "$arch: the .so's version note, as authhost reads it: $mark"
  else
    sed -n '1,4p' "$log"
    fail "$arch: the .so's version note reads '$mark', not '$version (commit $commit)'"
  fi
}

# The RPM: the .tar.gz's binaries in the RHEL-family layout, rpmlint-clean; installed and erased
# in a root of its own, whose folders the filesystem package would own, it leaves the root as it
# was.
check_rpm() {
  linux_target "$1"
  local work log listed want binary
  work=$(scratch "rpm-$arch")
  log=$work/rpmlint.log
  if rpmlint -c packaging/rpmlint.toml "$rpm" >"$log" 2>&1 && grep -q ' 0 errors, 0 warnings' "$log"
  then
    pass "$arch: rpmlint: no errors, no warnings (packaging/rpmlint.toml gives each filter's reason)"
  else
    cat "$log"
    fail "$arch: rpmlint found errors or warnings"
  fi
  listed=$(rpm -qlp "$rpm" 2>/dev/null)
  for want in /usr/lib64/qelvuxauth/QELVUXAUTH64.so /usr/lib64/qelvuxauth/authhost /usr/bin/authhost \
              /usr/include/qelvuxauth/host_interface.h /usr/share/man/man1/authhost.1.gz \
              /usr/share/licenses/qelvuxauth/LICENSE /usr/share/doc/qelvuxauth/NEWS; do
    grep -qx "$want" <<<"$listed" || fail "$arch: the RPM does not hold $want"
  done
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
  local rpm_root=$work/root left
  mkdir -p "$rpm_root"/usr/bin "$rpm_root"/usr/lib64 "$rpm_root"/usr/include \
    "$rpm_root"/usr/share/doc "$rpm_root"/usr/share/licenses "$rpm_root"/usr/share/man/man1
  rpm --root "$rpm_root" --dbpath /var/lib/rpm --initdb
  (cd "$rpm_root" && find . -path ./var -prune -o -print | sort) >"$work/before"
  if rpm --root "$rpm_root" --dbpath /var/lib/rpm -i --nodeps --ignorearch "$rpm" 2>/dev/null &&
     [ -f "$rpm_root/usr/lib64/qelvuxauth/QELVUXAUTH64.so" ] &&
     rpm --root "$rpm_root" --dbpath /var/lib/rpm -e --nodeps qelvuxauth 2>/dev/null; then
    left=$(cd "$rpm_root" && find . -path ./var -prune -o -print | sort | comm -13 "$work/before" -)
    if [ -z "$left" ]; then
      pass "$arch: rpm -i then rpm -e in a root leaves its tree as it was"
    else
      fail "$arch: rpm -e left behind: $left"
    fi
  else
    fail "$arch: the RPM does not install or erase in a root of its own"
  fi
}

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

# The floor, over every ELF file of the .deb, the .tar.gz and the RPM; the .deb's Depends,
# README.md and docs/release.md say what the binaries need.
check_glibc_floor() {
  linux_target "$1"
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
  local label=$processor wrong="" binary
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
    fail "$arch: the .deb depends on '$(dpkg-deb -f "$deb" Depends)', its binaries on GLIBC_$newest"
  fi
}

build_id() { readelf -n "$1" 2>/dev/null | sed -n 's/.*Build ID: //p'; }

# The split-off symbols belong to exactly these binaries, beside them and under their build IDs
# (where gdb looks whichever package installed them); files and links only, so unpacking the
# archive over an installation changes no folder.
check_debug_archive() {
  linux_target "$1"
  local debug_archive=$dist/qelvuxauth-$version-linux-$processor-debug.tar.gz
  if tar -tvzf "$debug_archive" | grep -v '^[-l]'; then
    fail "$arch: the debug archive holds entries that are not files or links (above)"
  else
    pass "$arch: the debug archive holds files and links only"
  fi
  local binary debug_file id link
  for binary in QELVUXAUTH64.so authhost; do
    debug_file=$(find "$tree/debug" -name "$binary.debug")
    if [ -n "$debug_file" ] &&
       [ "$(build_id "$debug_file")" = "$(build_id "$plugin_dir/$binary")" ]; then
      pass "$arch: $binary.debug has the build ID of $binary"
    else
      fail "$arch: no $binary.debug with the build ID of $binary in the debug archive"
    fi
    id=$(build_id "$plugin_dir/$binary")
    link=$tree/debug/lib/debug/.build-id/${id:0:2}/${id:2}.debug
    if [ -L "$link" ] && [ "$(readlink -f "$link")" = "$(readlink -f "$debug_file")" ]; then
      pass "$arch: lib/debug/.build-id/${id:0:2}/${id:2}.debug leads to $binary.debug"
    else
      fail "$arch: no link from lib/debug/.build-id/ by $binary's build ID to $binary.debug"
    fi
  done
}

check_thread_checkers() {
  if tests/thread_checkers/check_release_plugin.sh "$trees/amd64/deb" "$trees/amd64/debug"; then
    pass "amd64: helgrind and drd with the shipped suppressions on the .so and its debug file"
  else
    fail "amd64: helgrind or drd with the shipped suppressions on the .so and its debug file"
  fi
}

# ---- the Windows zip ----
windows_images() {
  zip_tree=$trees/zip
  dll=$(find "$zip_tree" -name QELVUXAUTH64.dll)
  exe=$(find "$zip_tree" -name authhost.exe)
}

# fixed_file_version IMAGE: the numeric file version of IMAGE's version resource, a.b.c.d.
fixed_file_version() {
  python3 -c 'import struct, sys
data = open(sys.argv[1], "rb").read()
at = data.find(struct.pack("<I", 0xFEEF04BD))
ms, ls = struct.unpack_from("<II", data, at + 8) if at >= 0 else (0, 0)
print("%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF))' "$1"
}

# The packaged DLL's image, both images' version resources (the commit named, the numeric
# version ordering snapshots) and the Windows version their headers promise.
check_windows_images() {
  windows_images
  local objdump=x86_64-w64-mingw32-objdump log dll_pdb exe_pdb
  log=$(scratch windows)/dll.log
  dll_pdb=$(find "$trees/zip-debug" -name QELVUXAUTH64.pdb -type f)
  exe_pdb=$(find "$trees/zip-debug" -name authhost.pdb -type f)
  if cmake -DOBJDUMP=$objdump -DDLL="$dll" -DMODULE_NAME=QELVUXAUTH64 \
       -DEXPORTS_LIST=plugin/exports.list -DENTRY_POINT=qelvuxDllStartup -DSTRIPPED=ON \
       -DPDBUTIL=llvm-pdbutil-14 -DPDB="$dll_pdb" \
       -P tests/windows/check_dll_image.cmake >"$log" 2>&1; then
    pass "packaged DLL: $(tail -1 "$log")"
  else
    cat "$log"
    fail "packaged DLL fails the image checks"
  fi
  # shellcheck source=scripts/release-version.sh
  . scripts/release-version.sh
  # Each PDB of the debug zip is the one its image names, in a symbol store's layout, naming the
  # sources as the prefix maps write them and the system's headers alone.
  local pair image pdb publics functions
  for pair in "$dll|$dll_pdb|kvrsecClientAuthPluginInit|tests/windows/pdb_functions.txt" \
              "$exe|$exe_pdb|main|"; do
    IFS='|' read -r image pdb publics functions <<<"$pair"
    if cmake -DOBJDUMP=$objdump -DPDBUTIL=llvm-pdbutil-14 -DIMAGE="$image" -DPDB="$pdb" \
         -DPUBLICS="$publics" ${functions:+-DFUNCTIONS_FILE="$functions"} -DSTORE_LAYOUT=ON \
         "-DSOURCE_PREFIXES=/usr/src/qelvuxauth-$(project_version)/|/usr/x86_64-w64-mingw32/include/|/usr/lib/gcc/x86_64-w64-mingw32/|/usr/lib/llvm-14/lib/clang/" \
         -P tests/windows/check_pdb.cmake >"$log" 2>&1; then
      pass "$(basename "$image"): $(tail -1 "$log" | sed 's|^.*/zip-debug/||')"
    else
      cat "$log"
      fail "$(basename "$image"): its PDB in the debug zip fails the PDB checks"
    fi
  done
  local count want_numbers numbers image
  count=$(sed -n 's/^[0-9.]*+git\([0-9]*\)\..*/\1/p' <<<"$version")
  want_numbers=$(project_version | awk -F. -v build="${count:-0}" '{ print $1 "." $2 "." $3 "." build }')
  for image in "$dll" "$exe"; do
    # The version resource's strings are UTF-16: FileVersion and ProductVersion, Comments.
    if [ "$(strings -a -el "$image" | grep -cxF "$version")" -ge 2 ] &&
       strings -a -el "$image" | grep -qxF "commit $commit"; then
      pass "$(basename "$image"): the version resource says $version and names the commit"
    else
      fail "$(basename "$image"): the version resource does not say $version and commit $commit"
    fi
    numbers=$(fixed_file_version "$image")
    if [ "$numbers" = "$want_numbers" ]; then
      pass "$(basename "$image"): the numeric version is $numbers"
    else
      fail "$(basename "$image"): the numeric version is $numbers, not $want_numbers"
    fi
  done
  # GetTickCount64 is Windows 6.0's (Vista): the header must not promise less.
  local header os subsystem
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
}

# ---- what every archive holds, and what none may ----
check_archive_contents() {
  windows_images
  local source_tree=$trees/source/qelvuxauth-$version tree name want
  for tree in "$trees/amd64/deb" "$trees/amd64/tgz" "$trees/amd64/rpm" "$trees/amd64/debug" \
              "$trees/arm64/deb" "$trees/arm64/tgz" "$trees/arm64/rpm" "$trees/arm64/debug" \
              "$zip_tree" "$trees/zip-debug" "$source_tree"; do
    for name in LICENSE NEWS SECURITY.md THIRD-PARTY-NOTICES; do
      [ -n "$(find "$tree" -name "$name" -type f)" ] || fail "no $name in ${tree#"$trees"/}"
    done
  done
  pass "LICENSE, NEWS, SECURITY.md and THIRD-PARTY-NOTICES in every package and archive"
  # The notices name what is linked into each binary, with the licences' texts.
  local notices
  notices=$(find "$zip_tree" -name THIRD-PARTY-NOTICES)
  for want in "GCC RUNTIME LIBRARY EXCEPTION" "winpthreads" "Zope Public License" \
              "Permission is hereby granted"; do
    grep -q "$want" "$notices" || fail "THIRD-PARTY-NOTICES lacks '$want'"
  done
  grep -q 'GCC-exception-3.1' "$trees/amd64/deb/usr/share/doc/qelvuxauth/copyright" ||
    fail "the .deb's copyright file does not name libstdc++'s licence"
  if grep -rlaF -e "$secret_note" "$trees" ||
     find "$trees" -name 'zz-private-notes*' | grep .; then
    fail "an untracked file of the checkout reached the files above"
  else
    pass "the untracked file reached no package"
  fi
  if grep -rlaF -e "$first" -e "$root" "$trees"; then
    fail "a build path reached the files above"
  else
    pass "no build path in any packaged or debug file"
  fi
}

# ---- installed, the demo runs against the installed plug-in ----
check_installs() {
  windows_images
  local work release_build
  work=$(scratch installs)
  release_build=$first/build-release-source/qelvuxauth-$version/build-release
  cmake --install "$release_build" --prefix "$work/prefix" >/dev/null
  demo "cmake --install --prefix" "$work/prefix/bin/authhost"
  DESTDIR=$work/destdir cmake --install "$release_build" >/dev/null
  demo "DESTDIR install" "$work/destdir/usr/bin/authhost"
  demo "zip's authhost.exe under Wine" cmake/wine-run.sh "$root/build-windows/wine-prefix" "$exe"
}

# ---- signatures, with the throw-away keys of the fixture ----
check_signatures() {
  windows_images
  local work image file
  work=$(scratch signatures)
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
  unset GNUPGHOME
  for image in QELVUXAUTH64.dll authhost.exe; do
    file=$(find "$trees/signed-zip" -name "$image")
    if osslsigncode verify -CAfile "$keys/ca.pem" -in "$file" >"$work/verify.log" 2>&1; then
      pass "$image: osslsigncode verify holds against the throw-away CA"
    else
      cat "$work/verify.log"
      fail "$image: the Authenticode signature does not verify"
    fi
    osslsigncode remove-signature -in "$file" -out "$work/$image.unsigned" >/dev/null 2>&1
    if cmp -s "$work/$image.unsigned" "$(find "$zip_tree" -name "$image")"; then
      pass "$image: with the signature removed, the unsigned release's bytes"
    else
      fail "$image: removing the signature does not give back the unsigned release's bytes"
    fi
  done
}

# ---- on Debian 11: the .deb installs and runs, the .tar.gz's authhost runs ----
check_debian11() {
  # shellcheck source=scripts/buildroot/buildroot.sh
  . scripts/buildroot/buildroot.sh
  local plain old log
  # A copy of a plain bullseye root (kept between runs), which this check may change.
  plain=$(buildroot_ensure plain)
  old=$(scratch debian11)/root
  log=$state/scratch/debian11/old.log
  cp -a "$plain" "$old"
  cp "$dist/qelvuxauth_${version}_amd64.deb" "$old/tmp/"
  cp -a "$trees/amd64/tgz" "$old/tmp/tgz"
  # With a /proc of its own: authhost finds the plug-in beside its real path through it.
  in_old() {
    unshare --mount --propagation private -- \
      sh -c 'mount -t proc proc "$1/proc" && exec chroot "$@"' sh "$old" "$@"
  }
  if in_old dpkg -i "/tmp/qelvuxauth_${version}_amd64.deb" >"$log" 2>&1; then
    pass "Debian 11 (glibc $(in_old dpkg-query -W -f='${Version}' libc6)): the .deb installs"
    demo "Debian 11: the installed authhost" in_old authhost
    in_old dpkg --purge qelvuxauth >>"$log" 2>&1 || fail "Debian 11: dpkg --purge failed"
    if in_old sh -c 'ls -d /usr/lib/x86_64-linux-gnu/qelvuxauth /usr/share/doc/qelvuxauth \
                           /usr/bin/authhost /usr/include/qelvuxauth' 2>/dev/null; then
      fail "Debian 11: dpkg --purge left the files above"
    fi
  else
    cat "$log"
    fail "Debian 11: the .deb does not install"
  fi
  local old_tgz_authhost build_root
  old_tgz_authhost=$(cd "$old" && find tmp/tgz -path '*/bin/authhost')
  demo "Debian 11: the .tar.gz's authhost" in_old "/$old_tgz_authhost"
  # arm64 against bullseye's arm64 C library (the build root's cross sysroot).
  build_root=$(buildroot_path)
  demo "Debian 11 arm64 C library: the .tar.gz's authhost" \
    qemu-aarch64 -L "$build_root/usr/aarch64-linux-gnu" \
    "$(find "$trees/arm64/tgz" -path '*/bin/authhost')"
  rm -rf "$old"
}

# ---- the source archive builds and passes its tests without git ----
check_source_builds() {
  local source_tree
  source_tree=$(scratch source)/qelvuxauth-$version
  cp -a "$trees/source/qelvuxauth-$version" "$source_tree"
  if [ -e "$source_tree/.git" ]; then
    fail "the source archive holds .git"
  fi
  if (cd "$source_tree" && run_logged "$state/scratch/source/source.log" \
        cmake --workflow --preset default); then
    pass "the source archive builds and passes its tests without git"
    "$source_tree/build/bin/authhost" --version | head -1 | grep -qxF "authhost $version" ||
      fail "the source archive's build does not say $version"
  else
    fail "the source archive does not build or pass its tests"
  fi
  rm -rf "$source_tree/build"
}

# The SBOM check itself: each fault of tests/release/sbom_faults.py's table, planted in a copy of
# the SBOM, fails it and is named.
check_sbom_faults() {
  if python3 tests/release/sbom_faults.py "$dist" "$version"; then
    pass "the SBOM check catches every planted fault"
  else
    fail "the SBOM check misses a planted fault (above)"
  fi
}
