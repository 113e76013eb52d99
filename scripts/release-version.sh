# shellcheck shell=bash
# release-version.sh - sourced by the release scripts: the version text of a commit, as every
# file of its release carries it (cmake/QelvuxVersion.cmake makes the same for a checkout).
#
# The commit tagged v<version> is the release: plain <version>. Any other commit is the
# snapshot <version>+git<count>.<YYYYMMDD>.<commit>: the number of commits in its history,
# which grows from every commit to each of its children, so that dpkg and rpm order snapshots
# as they were made; the day (UTC) and the abbreviated name only tell a reader which it is.

# release_version [--snapshot] [COMMIT]: the version text of COMMIT (HEAD); --snapshot: the
# snapshot form even where a release tag is.
release_version() {
  local snapshot=""
  if [ "${1:-}" = --snapshot ]; then
    snapshot=1
    shift
  fi
  local commit base
  commit=$(git rev-parse --verify "${1:-HEAD}^{commit}") || return 1
  base=$(git show "$commit:CMakeLists.txt" | sed -n 's/^project([a-z]* VERSION \([0-9.]*\).*/\1/p')
  if [ -z "$snapshot" ] && git tag --points-at "$commit" | grep -qx "v$base"; then
    echo "$base"
    return
  fi
  echo "$base+git$(git rev-list --count "$commit").$(TZ=UTC git log -1 --format=%cd \
    --date=format-local:%Y%m%d "$commit").${commit:0:7}"
}
