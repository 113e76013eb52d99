#!/usr/bin/env bash
# Makes the RPM of one Linux target from its release .tar.gz: the same binaries, in the
# RHEL-family layout (/usr/lib64/qelvuxauth/), with packaging/qelvuxauth-rpm.in. release.sh runs it
# for x86_64 and aarch64.
#
# Usage: scripts/release-rpm.sh TGZ ARCH VERSION COMMIT OUTDIR
set -euo pipefail
tgz=$(readlink -f "$1")
arch=$2
version=$3
commit=$4
out=$(readlink -f "$5")
cd "$(dirname "$0")/.."
: "${SOURCE_DATE_EPOCH:?release-rpm.sh needs SOURCE_DATE_EPOCH, the time of the commit}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tar -xzf "$tgz" -C "$work"
tree=$(find "$work" -mindepth 1 -maxdepth 1 -type d)
# A build of another commit than the release's gets a changelog entry of its own, as the .deb.
recipe=$work/qelvuxauth-rpm.in
cp packaging/qelvuxauth-rpm.in "$recipe"
if [ "$version" != "$(sed -n 's/^project([a-z]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" ]; then
  entry="* $(date -u -d "@$SOURCE_DATE_EPOCH" '+%a %b %d %Y') QELVUXauth maintainers"
  entry="$entry <maintainers@qelvuxauth.org> - $version-1\n- A build of commit $commit, not a release.\n"
  sed -i "s/^%changelog\$/%changelog\n$entry/" "$recipe"
fi
# No configuration of this machine or its user (/etc/rpm, ~/.rpmmacros: a %vendor there would
# change the header): rpm's own macros and rc file only, and a HOME with nothing in it.
# _topdir and the build root are fixed names under $work; no path of it reaches the package.
mkdir "$work/home"
# rpm expands the globs and the macro itself.
macros='/usr/lib/rpm/macros:/usr/lib/rpm/macros.d/macros.*:/usr/lib/rpm/platform/%{_target}/macros'
macros="$macros:/usr/lib/rpm/fileattrs/*.attr"
HOME=$work/home rpmbuild --rcfile /usr/lib/rpm/rpmrc --macros "$macros" \
  -bb --quiet --target "$arch-linux" \
  --define "_topdir $work/rpm" --define "_rpmdir $out" --define "_build_name_fmt %%{NAME}-%%{VERSION}-%%{RELEASE}.%%{ARCH}.rpm" \
  --define "qelvuxauth_version $version" --define "qelvuxauth_commit $commit" \
  --define "qelvuxauth_arch $arch" --define "qelvuxauth_tree $tree" \
  --define "_lib lib64" --define "_libdir /usr/lib64" \
  "$recipe"
