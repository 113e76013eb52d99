# help-to-man.awk - turns a --help written as a manual (NAME, SYNOPSIS, ... headings at the left
# margin, the text indented by four below them) into a man page that keeps the help's layout.
#   awk -v title=AUTHHOST -v source="qelvuxauth 1.0.0" -v date=2026-12-24 -f help-to-man.awk
function escape(text) {
  gsub(/\\/, "\\e", text)
  gsub(/-/, "\\-", text)
  if (text ~ /^[.']/) text = "\\&" text
  return text
}
BEGIN { printf ".TH %s 1 \"%s\" \"%s\" \"User Commands\"\n", title, date, source }
/^[A-Z][A-Z ]*$/ {
  if (section == "NAME") print escape(name)
  else if (section != "") print ".fi"
  section = $0
  printf ".SH \"%s\"\n", section
  if (section != "NAME") print ".nf"
  next
}
section == "" { print "help text does not start with a heading: " $0 > "/dev/stderr"; exit 1 }
# whatis wants "name \- description" on one filled line.
section == "NAME" {
  line = $0
  sub(/^ +/, "", line)
  if (line != "") name = (name == "" ? line : name " " line)
  next
}
{ line = $0; sub(/^    /, "", line); print escape(line) }
END { if (section != "NAME") print ".fi" }
