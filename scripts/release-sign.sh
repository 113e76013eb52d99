#!/usr/bin/env bash
# Signs a release in DIST (what release.sh made), with what it is given:
#   QELVUX_SIGN_CERT, QELVUX_SIGN_KEY   a code-signing certificate and its key (PEM): the zip's
#                                       QELVUXAUTH64.dll and authhost.exe get an Authenticode
#                                       signature (osslsigncode), the zip, SBOM and SHA256SUMS
#                                       are made anew
#   QELVUX_SIGN_TIMESTAMP_URL           with the two above: an RFC 3161 time-stamp server, whose
#                                       counter-signature keeps the signature valid after the
#                                       certificate expires (the images then differ each run)
#   QELVUX_GPG_KEY                      a GPG key: SHA256SUMS.asc, a detached signature
# Each one not given leaves a line saying what stays unsigned. release.sh runs it last.
# --unsign undoes it: the images' signatures and SHA256SUMS.asc removed, the zip, SBOM and
# SHA256SUMS made anew, which gives back the unsigned release (release.sh --verify uses it).
#
# Usage: scripts/release-sign.sh [--unsign] DIST VERSION COMMIT
set -euo pipefail
unsign=""
if [ "${1:-}" = --unsign ]; then
  unsign=1
  shift
fi
dist=$(cd "$1" && pwd)
version=$2
commit=$3
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib/common.sh
. scripts/lib/common.sh
# shellcheck source=scripts/release-archives.sh
. scripts/release-archives.sh
: "${SOURCE_DATE_EPOCH:?release-sign.sh needs SOURCE_DATE_EPOCH, the time of the commit}"
export TZ=UTC LC_ALL=C.UTF-8
zip_name=qelvuxauth-$version-windows-x64.zip

# remake: the zip from $work/tree, then the SBOM and SHA256SUMS over the new zip.
remake() {
  pack_zip "$work/tree" "$dist/$zip_name"
  python3 scripts/release_sbom.py "$dist" "$version" "$commit" "$SOURCE_DATE_EPOCH" \
    >"$dist/qelvuxauth-$version.spdx.json"
  (cd "$dist" && sha256sum -- *.deb *.rpm *.tar.gz *.zip *.buildinfo *.spdx.json >SHA256SUMS)
}

if [ -n "$unsign" ]; then
  need_packages osslsigncode unzip zip
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  unzip -q "$dist/$zip_name" -d "$work/tree"
  for image in QELVUXAUTH64.dll authhost.exe; do
    file=$(find "$work/tree" -name "$image")
    # An image without a signature (an unsigned release) stays as it is.
    if osslsigncode remove-signature -in "$file" -out "$file.unsigned" >/dev/null 2>&1; then
      mv "$file.unsigned" "$file"
      chmod 755 "$file"
    fi
    rm -f "$file.unsigned"
  done
  remake
  rm -f "$dist/SHA256SUMS.asc"
  echo "release-sign.sh: $dist unsigned"
  exit 0
fi

if [ -n "${QELVUX_SIGN_CERT:-}" ] && [ -n "${QELVUX_SIGN_KEY:-}" ]; then
  need_packages osslsigncode zip unzip
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  unzip -q "$dist/$zip_name" -d "$work/tree"
  for image in QELVUXAUTH64.dll authhost.exe; do
    file=$(find "$work/tree" -name "$image")
    # Without a time-stamp server the signing time is the commit's, so one key gives the same
    # signed bytes each time; such a signature holds only while the certificate does.
    if [ -n "${QELVUX_SIGN_TIMESTAMP_URL:-}" ]; then
      when=(-ts "$QELVUX_SIGN_TIMESTAMP_URL")
    else
      when=(-time "$SOURCE_DATE_EPOCH")
    fi
    osslsigncode sign -certs "$QELVUX_SIGN_CERT" -key "$QELVUX_SIGN_KEY" -h sha256 \
      -n "QELVUXauth $version" "${when[@]}" -in "$file" -out "$file.signed" >/dev/null
    mv "$file.signed" "$file"
    chmod 755 "$file"
  done
  remake
  echo "release-sign.sh: QELVUXAUTH64.dll and authhost.exe signed with $QELVUX_SIGN_CERT"
else
  echo "release-sign.sh: QELVUXAUTH64.dll and authhost.exe are not signed" \
       "(QELVUX_SIGN_CERT and QELVUX_SIGN_KEY not given)"
fi

if [ -n "${QELVUX_GPG_KEY:-}" ]; then
  need_packages gnupg
  rm -f "$dist/SHA256SUMS.asc"
  gpg --batch --yes --local-user "$QELVUX_GPG_KEY" --armor --detach-sign \
    --output "$dist/SHA256SUMS.asc" "$dist/SHA256SUMS"
  echo "release-sign.sh: SHA256SUMS.asc signed by $QELVUX_GPG_KEY"
else
  echo "release-sign.sh: SHA256SUMS is not signed (QELVUX_GPG_KEY not given)"
fi
