#!/usr/bin/env bash
# need_packages (common.sh) never removes a package: against a stand-in apt-get that would
# remove gcc-multilib unless told not to, it must fail, remove nothing, and name the conflicting
# package and what to do.
#
# Usage: scripts/lib/need_packages_test.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
work=$(mktemp -d "${TMPDIR:-/tmp}/need-packages.XXXXXX")
trap 'rm -rf "$work"' EXIT
stubs=$work/stubs
mkdir -p "$stubs"
cat >"$stubs/apt-get" <<'STUB'
#!/bin/sh
case " $* " in
  *" -s "*) echo "Remv gcc-multilib [12.2.0-3]"; echo "Inst g++-aarch64-linux-gnu" ;;
  *" install "*) case " $* " in *" --no-remove "*) exit 100 ;; esac; echo removed >"$STUB_LOG" ;;
esac
STUB
printf '#!/bin/sh\nexit 1\n' >"$stubs/dpkg-query"
printf '#!/bin/sh\necho 0\n' >"$stubs/id"
chmod +x "$stubs"/*
if STUB_LOG=$work/stub.log PATH=$stubs:$PATH bash -c '. scripts/lib/common.sh
     need_packages g++-aarch64-linux-gnu' >"$work/helper.log" 2>&1; then
  echo "FAIL: need_packages succeeded where apt-get could only install by removing a package"
elif [ -e "$work/stub.log" ]; then
  echo "FAIL: need_packages let apt-get remove a package"
elif grep -q 'would remove gcc-multilib.*apt-get remove gcc-multilib' "$work/helper.log"; then
  echo "pass: need_packages removes nothing, names the conflicting package and what to do"
  exit 0
else
  cat "$work/helper.log"
  echo "FAIL: need_packages does not name the conflicting package"
fi
exit 1
