#!/usr/bin/env bash
# The release checks' fixture: ./scripts/release.sh once, in a clone of this commit on this
# filesystem under a path with a space, with a builder's own settings: a HOME whose .gitconfig
# would change git's archives, a python3 found first on PATH (as a pyenv shim is) that the
# release must not run, and an untracked file whose text must reach no package. Then a signed
# copy of its dist/ (throw-away keys) and every package unpacked for the checks to read.
# A dist/ already made from this commit is kept: a check run alone reads it again.
#
# Usage: RELEASE_ROOT=CHECKOUT RELEASE_STATE=FOLDER tests/release/make_dist.sh
# shellcheck source=tests/release/common.sh
. "$(dirname "$0")/common.sh"
want_commit=$(git rev-parse HEAD)
if [ -f "$state/dist.stamp" ] && [ "$(cat "$state/dist.stamp")" = "$want_commit" ]; then
  echo "make_dist.sh: dist/ of $want_commit already made in $state"
  exit 0
fi
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "make_dist.sh: uncommitted changes are not in the check: it builds the commit" \
       "$(git rev-parse --short HEAD)" >&2
fi
# Only what this fixture makes: the checks that need no dist/ run beside it in the same folder.
rm -rf "$state/one place" "$signed" "$keys" "$trees" "$state/first-home" "$state/shim" \
  "$state/shim-ran" "$state/release.env"
mkdir -p "$state"
started=$SECONDS

# ---- throw-away signing keys, for the signed copy the second build verifies ----
mkdir -p "$keys" && chmod 700 "$keys"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$keys/ca.key" -out "$keys/ca.pem" -days 2 \
  -subj "/CN=QELVUXauth throw-away test CA" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout "$keys/signer.key" -out "$keys/signer.csr" \
  -subj "/CN=QELVUXauth throw-away code signer" 2>/dev/null
printf 'basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=codeSigning\n' \
  >"$keys/signer.ext"
openssl x509 -req -in "$keys/signer.csr" -CA "$keys/ca.pem" -CAkey "$keys/ca.key" \
  -CAcreateserial -out "$keys/signer.pem" -days 2 -extfile "$keys/signer.ext" 2>/dev/null
mkdir -p "$keys/gnupg" && chmod 700 "$keys/gnupg"
GNUPGHOME=$keys/gnupg gpg --batch --quiet --passphrase '' \
  --quick-gen-key 'QELVUXauth throw-away <release@example.invalid>' rsa2048 sign 1d 2>/dev/null

# ---- the first build ----
git clone --quiet --no-local --no-hardlinks "$root" "$first"
home=$state/first-home
mkdir -p "$home"
printf '[tar]\n\tumask = 0\n' >"$home/.gitconfig"
shim=$state/shim
mkdir -p "$shim"
printf '#!/bin/sh\ntouch %q\nexec /usr/bin/python3 "$@"\n' "$state/shim-ran" >"$shim/python3"
chmod +x "$shim/python3"
secret_note="private note $RANDOM$RANDOM, not for release"
echo "$secret_note" >"$first/docs/zz-private-notes.md"
if ! (cd "$first" && HOME=$home PATH=$shim:$PATH ./scripts/release.sh >"$state/first.log" 2>&1)
then
  cat "$state/first.log"
  echo "make_dist.sh: the first release build failed"
  exit 1
fi
release_figure "release.sh, first build" "$((SECONDS - started)) s"
cat "$dist/SHA256SUMS"
version=$(sed -n 's/^Version: //p' "$dist"/*.buildinfo)
printf 'version=%s\ncommit=%s\nsecret_note=%s\n' "$version" "$want_commit" "$secret_note" \
  >"$state/release.env"
source_archive=$dist/qelvuxauth-$version.tar.gz

cp -a "$dist" "$signed"
if ! SOURCE_DATE_EPOCH=$(git log -1 --format=%ct) QELVUX_SIGN_CERT=$keys/signer.pem \
       QELVUX_SIGN_KEY=$keys/signer.key QELVUX_GPG_KEY=release@example.invalid \
       GNUPGHOME=$keys/gnupg scripts/release-sign.sh "$signed" "$version" "$want_commit" \
       >"$state/sign.log" 2>&1; then
  cat "$state/sign.log"
  echo "make_dist.sh: release-sign.sh failed"
  exit 1
fi

# ---- every package unpacked, for the checks to read ----
for pair in amd64:x86_64 arm64:aarch64; do
  arch=${pair%:*} processor=${pair#*:}
  tree=$trees/$arch
  mkdir -p "$tree/deb" "$tree/tgz" "$tree/rpm" "$tree/debug"
  dpkg-deb -x "$dist/qelvuxauth_${version}_$arch.deb" "$tree/deb"
  tar -xzf "$dist/qelvuxauth-$version-linux-$processor.tar.gz" -C "$tree/tgz"
  (cd "$tree/rpm" && rpm2cpio "$dist/qelvuxauth-$version-1.$processor.rpm" | cpio -idm --quiet)
  tar -xzf "$dist/qelvuxauth-$version-linux-$processor-debug.tar.gz" -C "$tree/debug"
done
unzip -q "$dist/qelvuxauth-$version-windows-x64.zip" -d "$trees/zip"
unzip -q "$dist/qelvuxauth-$version-windows-x64-debug.zip" -d "$trees/zip-debug"
unzip -q "$signed/qelvuxauth-$version-windows-x64.zip" -d "$trees/signed-zip"
mkdir -p "$trees/source"
tar -xzf "$source_archive" -C "$trees/source"
echo "$want_commit" >"$state/dist.stamp"
