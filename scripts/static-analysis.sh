#!/usr/bin/env bash
# static-analysis.sh - clang-tidy (bugprone-*, cert-*; .clang-tidy) and cppcheck (warning, style,
# performance, portability; .ci/cppcheck.supp), zero findings allowed. The
# static-analysis preset runs both on every source as it compiles, fuzz/ and bench/ included,
# from a clean build (a changed .clang-tidy recompiles nothing). What no Linux build compiles,
# the Windows-only sources, this script gives to cppcheck as the MinGW build sees them.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/common.sh
need_packages cmake clang-14 clang-tidy cppcheck libgtest-dev nlohmann-json3-dev libbenchmark-dev \
  libfuzzer-14-dev libclang-rt-14-dev

dir=build-static
# Every file is checked again anyway, and a folder configured with another compiler cannot take
# this preset's clang.
rm -rf "$dir"
mkdir -p "$dir"
log=$dir/workflow.log
status=0
echo "--- clang-tidy and cppcheck over every target (static-analysis workflow) ..."
# -k for make: one run names the findings of every target, not only of the first.
MAKEFLAGS=k run_logged "$log" cmake --workflow --preset static-analysis || status=1
[ -f "$dir/compile_commands.json" ] || exit 1

mapfile -t compiled < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$dir/compile_commands.json" |
  sort -u)
# The Windows twins: no Linux build compiles them; cppcheck reads them with the preset's options.
mapfile -t windows_only < <(git ls-files '*.c' '*.cpp' | sed "s|^|$PWD/|" |
  grep -v -x -F -f <(printf '%s\n' "${compiled[@]}") || true)
IFS=';' read -r -a cppcheck <<<"$(sed -n 's/^CMAKE_CXX_CPPCHECK:[A-Z]*=//p' "$dir/CMakeCache.txt")"
windows_log=$dir/cppcheck-windows.log
: >"$windows_log"
if [ ${#windows_only[@]} -ne 0 ]; then
  run_logged "$windows_log" "${cppcheck[@]}" --library=windows --platform=win64 -D_WIN32 -D_WIN64 \
    -I include -I plugin -I host -I tools/authhost -I tests/support -I tests/windows \
    "${windows_only[@]}" || status=1
fi

# clang-tidy names its check in lower case with a dash, cppcheck its id in camel case, the
# compiler its flag ([-W...]). A header's finding stands once for each file that includes it.
tidy_findings=$(grep -E '^[^ ]+:[0-9]+:[0-9]+: (warning|error): .*\[[a-z]+-[^]]*\]$' "$log" |
  sort -u | grep -c . || true)
cppcheck_findings=$(cat "$log" "$windows_log" |
  grep -E '^[^ ]+:[0-9]+:[0-9]+: [a-z]+: .*\[[A-Za-z0-9_]+\]$' | sort -u | grep -c . || true)
figure "clang-tidy (bugprone-*, cert-*)" "${#compiled[@]} sources, $tidy_findings findings"
figure "cppcheck" "$((${#compiled[@]} + ${#windows_only[@]})) sources, $cppcheck_findings findings"
if [ ${#windows_only[@]} -ne 0 ]; then
  echo "only in the MinGW build (its warnings) and cppcheck, not clang-tidy: ${windows_only[*]#"$PWD/"}"
fi
exit "$status"
