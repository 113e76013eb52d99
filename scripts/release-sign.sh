#!/usr/bin/env bash
# Signs a release in DIST (what release.sh made), with what it is given:
#   QELVUX_SIGN_CERT, QELVUX_SIGN_KEY   a code-signing certificate and its key (PEM): the zip's
#                                       QELVUXAUTH64.dll and authhost.exe get an Authenticode
#                                       signature (osslsigncode), the zip, SBOM and SHA256SUMS
#                                       are made anew
#   QELVUX_GPG_KEY                      a GPG key: SHA256SUMS.asc, a detached signature
# Each one not given leaves a line saying what stays unsigned. release.sh runs it last.
#
# Usage: scripts/release-sign.sh DIST VERSION COMMIT
set -euo pipefail
dist=$(cd "$1" && pwd)
version=$2
commit=$3
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib/common.sh
. scripts/lib/common.sh
: "${SOURCE_DATE_EPOCH:?release-sign.sh needs SOURCE_DATE_EPOCH, the time of the commit}"
export TZ=UTC LC_ALL=C

if [ -n "${QELVUX_SIGN_CERT:-}" ] && [ -n "${QELVUX_SIGN_KEY:-}" ]; then
  need_packages osslsigncode zip unzip
  zip_name=qelvuxauth-$version-windows-x64.zip
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  unzip -q "$dist/$zip_name" -d "$work/tree"
  for image in QELVUXAUTH64.dll authhost.exe; do
    file=$(find "$work/tree" -name "$image")
    # The signing time is the commit's, so one key gives the same signed bytes each time.
    osslsigncode sign -certs "$QELVUX_SIGN_CERT" -key "$QELVUX_SIGN_KEY" -h sha256 \
      -n "QELVUXauth $version" -time "$SOURCE_DATE_EPOCH" -in "$file" -out "$file.signed" \
      >/dev/null
    mv "$file.signed" "$file"
    chmod 755 "$file"
  done
  (
    cd "$work/tree"
    find . -type f -printf '%P\n' | sort >"$work/files"
    xargs -d '\n' touch -d "@$SOURCE_DATE_EPOCH" <"$work/files"
    rm -f "$dist/$zip_name"
    zip -q -X -D -9 "$dist/$zip_name" -@ <"$work/files"
  )
  python3 scripts/release_sbom.py "$dist" "$version" "$commit" "$SOURCE_DATE_EPOCH" \
    >"$dist/qelvuxauth-$version.spdx.json"
  (cd "$dist" && sha256sum -- *.deb *.rpm *.tar.gz *.zip *.buildinfo *.spdx.json >SHA256SUMS)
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
