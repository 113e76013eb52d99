#!/usr/bin/env bash
# Snapshot versions sort in commit order: for every commit of the history and each of its
# parents, dpkg and rpm both take the child's version for the newer one (apt would otherwise
# call an upgrade a downgrade, and rpm -U refuse it).
#
# Usage: tests/release/version_order.sh [REV]   (the history of REV, HEAD by default)
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=scripts/release-version.sh
. scripts/release-version.sh
if [ "$(git rev-parse --is-shallow-repository)" = true ]; then
  echo "version_order.sh: a shallow clone holds only part of the history" >&2
  exit 1
fi
declare -A version
pairs=()
while read -r child parents; do
  for commit in "$child" $parents; do
    [ -n "${version[$commit]:-}" ] || version[$commit]=$(release_version --snapshot "$commit")
  done
  for parent in $parents; do
    pairs+=("${version[$parent]} ${version[$child]}")
  done
done < <(git rev-list --parents "${1:-HEAD}")
[ ${#pairs[@]} -gt 0 ] || { echo "version_order.sh: no commit with a parent" >&2; exit 1; }

backwards=0
for pair in "${pairs[@]}"; do
  read -r older newer <<<"$pair"
  if ! dpkg --compare-versions "$older" lt "$newer"; then
    echo "dpkg: $older does not sort before $newer"
    backwards=$((backwards + 1))
  fi
done
# rpm's own comparison (rpmvercmp), all pairs in one run.
lua=$(printf '%s\n' "${pairs[@]}" | awk '{ printf "{\"%s\",\"%s\"},", $1, $2 }')
while read -r older newer; do
  echo "rpm: $older does not sort before $newer"
  backwards=$((backwards + 1))
done < <(rpm --eval "%{lua: for _, p in ipairs({$lua}) do
                       if rpm.vercmp(p[1], p[2]) >= 0 then print(p[1] .. ' ' .. p[2] .. '\n') end
                     end}" | sed '/^$/d')
echo "version_order.sh: ${#pairs[@]} commit-parent pairs, $backwards sorting backwards"
[ "$backwards" -eq 0 ]
