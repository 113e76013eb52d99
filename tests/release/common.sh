# Sourced by every release check: where the release under test lives, and pass/fail.
# RELEASE_STATE is the folder the dist fixture (make_dist.sh) fills; RELEASE_ROOT the checkout.
# shellcheck shell=bash
set -euo pipefail
root=${RELEASE_ROOT:?}
state=${RELEASE_STATE:?}
cd "$root"
# A build these checks start (the source archive's tests) runs only its own default tests.
unset QELVUX_RELEASE_RUNS
# shellcheck source=scripts/lib/common.sh
. scripts/lib/common.sh
first="$state/one place/qelvuxauth"
dist=$first/dist
signed=$state/signed
keys=$state/keys
trees=$state/trees
if [ -f "$state/release.env" ]; then
  version=$(sed -n 's/^version=//p' "$state/release.env")
  commit=$(sed -n 's/^commit=//p' "$state/release.env")
  secret_note=$(sed -n 's/^secret_note=//p' "$state/release.env")
  source_archive=$dist/qelvuxauth-$version.tar.gz
  buildinfo=$dist/qelvuxauth-$version.buildinfo
fi

failures=0
fail() {
  echo "FAIL: $*"
  echo "FAIL: $*" >>"$state/failures.log"
  failures=$((failures + 1))
}
pass() {
  echo "pass: $*"
}
# release_figure NAME VALUE: printed here and again by scripts/test-release.sh.
release_figure() {
  figure "$1" "$2"
  echo "$1|$2" >>"$state/figures"
}
# scratch NAME: an empty folder of this check's own.
scratch() {
  rm -rf "${state:?}/scratch/$1"
  mkdir -p "$state/scratch/$1"
  echo "$state/scratch/$1"
}
finish() {
  [ "$failures" -eq 0 ]
}
