#!/usr/bin/env bash
# check_elf_hardening.sh - reads a built shared library with readelf and checks what a host may
# rely on: full RELRO, immediate binding, a non-executable stack, stack protector and fortified
# calls, no text relocations or search paths, only the C library as a dependency, exactly the
# exports of the export list and the control-flow markings: CET (IBT and SHSTK) on x86-64, BTI
# and PAC on arm64.
#
# Usage: check_elf_hardening.sh [--must-fail] [--no-fortify] [--stripped] LIBRARY EXPORTS_LIST
#   --must-fail    succeed only when every check fails (the check's own test on a bad library)
#   --no-fortify   a build that cannot fortify: unoptimised, or clang, for which glibc leaves
#                  the variadic calls (snprintf) unchecked
#   --stripped     also check that no symbol table or debug information is left, only a
#                  link to the split-off debug file (what ships)
set -uo pipefail

must_fail=0
no_fortify=0
stripped=0
while [ $# -gt 0 ]; do
  case $1 in
    --must-fail) must_fail=1 ;;
    --no-fortify) no_fortify=1 ;;
    --stripped) stripped=1 ;;
    "") ;;  # an option CMake left out
    *) break ;;
  esac
  shift
done
if [ $# -ne 2 ]; then
  echo "usage: $0 [--must-fail] [--no-fortify] [--stripped] LIBRARY EXPORTS_LIST" >&2
  exit 2
fi
library=$1
exports_list=$2
command -v readelf >/dev/null || { echo "readelf not found (binutils)" >&2; exit 2; }
[ -f "$library" ] || { echo "no such library: $library" >&2; exit 2; }

dynamic=$(readelf -W -d "$library")
segments=$(readelf -W -l "$library")
symbols=$(readelf -W --dyn-syms "$library")
header=$(readelf -W -h "$library")
notes=$(readelf -W -n "$library")
sections=$(readelf -W -S "$library")
# Imports: undefined symbols, version suffix dropped.
imports=$(awk '$7 == "UND" && $8 != "" { sub(/@.*/, "", $8); print $8 }' <<<"$symbols" | sort -u)
# Exports: defined global or weak symbols of default visibility.
exports=$(awk '$7 != "UND" && $7 != "Ndx" && ($5 == "GLOBAL" || $5 == "WEAK") &&
               $6 == "DEFAULT" && $8 != "" { sub(/@.*/, "", $8); print $8 }' <<<"$symbols" |
          sort -u)
expected_exports=$(sed -e 's/[[:space:]]\+DATA[[:space:]]*$//' -e '/^[[:space:]]*$/d' \
                   "$exports_list" | sort -u)

passed=0
failed=0
check() {  # check NAME DETAIL CONDITION...
  local name=$1 detail=$2
  shift 2
  if "$@"; then
    passed=$((passed + 1))
    echo "pass: $name"
  else
    failed=$((failed + 1))
    echo "FAIL: $name ($detail)"
  fi
}

has_relro() { grep -q 'GNU_RELRO' <<<"$segments"; }
has_bind_now() { grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$dynamic"; }
stack_not_executable() { grep -Eq 'GNU_STACK +(0x[0-9a-f]+ +){5}RW +' <<<"$segments"; }
no_textrel() { ! grep -Eq '\(TEXTREL\)|Flags:.*TEXTREL' <<<"$dynamic"; }
no_search_path() { ! grep -Eq '\((RPATH|RUNPATH)\)' <<<"$dynamic"; }
needs_only_libc() {
  local needed
  needed=$(sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' <<<"$dynamic" | tr '\n' ' ')
  # Where the stack guard is a variable of the dynamic loader (arm64), the loader, the C
  # library's own, is needed for it.
  if grep -qx '__stack_chk_guard' <<<"$imports"; then
    needed=$(sed -E 's/(^| )ld-linux-[a-z0-9_-]+\.so\.[0-9]+ /\1/' <<<"$needed")
  fi
  [ "$needed" = "libc.so.6 " ]
}
stack_protected() { grep -qx '__stack_chk_fail' <<<"$imports"; }
fortified() {
  grep -Eqx '__[a-z]+_chk' <<<"$imports" &&
    ! grep -Eqx '(v?s?n?printf|strcpy|strcat|stpcpy|gets)' <<<"$imports"
}
exports_exactly_the_list() { [ "$exports" = "$expected_exports" ]; }
cet_marked() { grep -Eq 'x86 feature: .*IBT.*SHSTK' <<<"$notes"; }
branch_protected() { grep -Eq 'AArch64 feature: .*BTI.*PAC' <<<"$notes"; }
no_symbol_table() { ! grep -Eq '\] \.symtab ' <<<"$sections"; }
no_debug_info() { ! grep -Eq '\] \.(z?debug_[a-z_]+|comment) ' <<<"$sections"; }
links_debug_file() { grep -Eq '\] \.gnu_debuglink ' <<<"$sections"; }

check "full RELRO segment" "no GNU_RELRO program header" has_relro
check "immediate binding (BIND_NOW)" "lazy binding leaves the GOT writable" has_bind_now
check "non-executable stack" "GNU_STACK missing or executable" stack_not_executable
check "no text relocations" "TEXTREL present" no_textrel
check "no RPATH or RUNPATH" "a search path is baked in" no_search_path
check "needs only libc.so.6" "NEEDED: $(sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' <<<"$dynamic" |
  tr '\n' ' ')" needs_only_libc
check "stack protector" "no __stack_chk_fail import" stack_protected
if [ $no_fortify -eq 0 ]; then
  check "_FORTIFY_SOURCE" "no __*_chk import, or an unchecked string call" fortified
else
  echo "skip: _FORTIFY_SOURCE (this build cannot fortify its calls)"
fi
check "exports exactly the export list" "exports: $(tr '\n' ' ' <<<"$exports")" \
  exports_exactly_the_list
if grep -Eq 'Machine: +Advanced Micro Devices X86-64' <<<"$header"; then
  check "CET: IBT and SHSTK" "no x86 feature IBT, SHSTK in the GNU property note" cet_marked
elif grep -Eq 'Machine: +AArch64' <<<"$header"; then
  check "branch protection: BTI and PAC" "no AArch64 feature BTI, PAC in the GNU property note" \
    branch_protected
fi
if [ $stripped -eq 1 ]; then
  check "no symbol table" ".symtab present" no_symbol_table
  check "no debug information" "a .debug_* or .comment section present" no_debug_info
  check "links its debug file" "no .gnu_debuglink section" links_debug_file
fi

echo "$library: $passed of $((passed + failed)) hardening checks hold"
if [ $must_fail -eq 1 ]; then
  [ $passed -eq 0 ]
else
  [ $failed -eq 0 ]
fi
