# shellcheck shell=bash
# release-archives.sh - sourced by release.sh and release-sign.sh: how every .tar.gz and .zip of
# a release is written, so that nothing of the builder's filesystem reaches it: entries sorted
# by name (not in the order a directory lists them), owner root, every time the commit's
# (SOURCE_DATE_EPOCH), no extra fields.

# pack_tgz DIR OUT: the tree under DIR (folders included, as cpack makes them) into OUT. A folder
# is sorted by its name with the "/" that tar lists it with, as git archive sorts.
pack_tgz() {
  local dir=$1 out list
  out=$(realpath -m "$2")
  list=$(mktemp)
  (cd "$dir" && find . -mindepth 1 \( -type d -printf '%P/\n' -o -printf '%P\n' \) |
     LC_ALL=C sort >"$list") &&
    tar -C "$dir" --no-recursion --owner=0 --group=0 --numeric-owner \
      --mtime="@$SOURCE_DATE_EPOCH" --format=gnu -cf - -T "$list" | gzip -9n >"$out"
  local status=$?
  rm -f "$list"
  return $status
}

# pack_zip DIR OUT: the files under DIR into OUT; no folder entries (unzip makes the folders).
pack_zip() {
  local dir=$1 out
  out=$(realpath -m "$2")
  rm -f "$out"
  (
    cd "$dir" &&
      find . -type f -printf '%P\n' | LC_ALL=C sort >"$out.files" &&
      xargs -d '\n' touch -d "@$SOURCE_DATE_EPOCH" <"$out.files" &&
      zip -q -X -D -9 "$out" -@ <"$out.files"
  )
  local status=$?
  rm -f "$out.files"
  return $status
}

# repack ARCHIVE: ARCHIVE (a .tar.gz or .zip that cpack made) written anew as above.
repack() {
  local archive=$1 work status=0
  work=$(mktemp -d)
  case $archive in
    *.tar.gz) tar -xpzf "$archive" -C "$work" && pack_tgz "$work" "$archive" || status=1 ;;
    *.zip) unzip -q "$archive" -d "$work" && pack_zip "$work" "$archive" || status=1 ;;
    *) status=1 ;;
  esac
  rm -rf "$work"
  return $status
}
