#!/usr/bin/env bash
# static-analysis.sh - three checks, each with zero findings allowed:
#   1. a build of every target, C and C++, with -Wall -Wextra -Wconversion -Wformat=2 -Werror
#      on the command line (preset static-analysis), on top of each target's own warning set;
#   2. clang-tidy with bugprone-* and cert-* (.clang-tidy; tests/ and tools/ narrow one check,
#      each file says why) over every source that build compiles, and over fuzz/;
#   3. cppcheck (warning, style, performance, portability) over the same sources, and over the
#      Windows-only sources as the MinGW build sees them.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/common.sh
need_packages cmake g++ libgtest-dev clang-14 clang-tidy cppcheck

status=0
dir="build-static"

echo "--- 1. warnings build (static-analysis preset) ..."
mkdir -p "$dir"
cmake --preset static-analysis >"$dir/configure.log" 2>&1 || {
  cat "$dir/configure.log"
  exit 1
}
build_ok=1
cmake --build --preset static-analysis -j "$(jobs)" >"$dir/build.log" 2>&1 || build_ok=0
build_findings=$(grep -c -E 'warning:|error:' "$dir/build.log" || true)
if [ "$build_ok" -eq 0 ] || [ "$build_findings" -ne 0 ]; then
  grep -E 'warning:|error:' "$dir/build.log" | sort -u || tail -n 40 "$dir/build.log"
  [ "$build_findings" -ne 0 ] || build_findings=1
  status=1
fi
compiled=$(grep -c '"file":' "$dir/compile_commands.json")
figure "warnings build" "$compiled sources with -Wall -Wextra -Wconversion -Wformat=2 -Werror, $build_findings findings"

# The fuzzer is built with clang only; configuring its preset is enough for its compile commands.
mkdir -p build-fuzz
cmake --preset fuzz >build-fuzz/configure.log 2>&1 || {
  cat build-fuzz/configure.log
  exit 1
}

# Sources of the repository, each with the build that compiles it.
sources_in() {
  sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$1/compile_commands.json" | sort -u
}
mapfile -t main_sources < <(sources_in "$dir" | grep -E "^$PWD/(plugin|host|tests|tools)/")
mapfile -t fuzz_sources < <(sources_in build-fuzz | grep -E "^$PWD/fuzz/")
# What no Linux build compiles (the Windows twins) is named, not silently passed over.
mapfile -t unseen < <(git ls-files '*.c' '*.cpp' | sed "s|^|$PWD/|" |
  grep -v -x -F -f <(printf '%s\n' "${main_sources[@]}" "${fuzz_sources[@]}") || true)

echo "--- 2. clang-tidy ..."
tidy_log=$dir/clang-tidy.log
: >"$tidy_log"
run_tidy() {
  local build=$1
  shift
  printf '%s\n' "$@" | xargs -P "$(jobs)" -n 4 clang-tidy -p "$build" --quiet >>"$tidy_log" 2>&1 || true
}
run_tidy "$dir" "${main_sources[@]}"
run_tidy build-fuzz "${fuzz_sources[@]}"
tidy_findings=$(grep -c -E '^[^ ]+:[0-9]+:[0-9]+: (warning|error):' "$tidy_log" || true)
if [ "$tidy_findings" -ne 0 ]; then
  grep -E -A3 '^[^ ]+:[0-9]+:[0-9]+: (warning|error):' "$tidy_log"
  status=1
fi
figure "clang-tidy (bugprone-*, cert-*)" "$((${#main_sources[@]} + ${#fuzz_sources[@]})) sources, $tidy_findings findings"

echo "--- 3. cppcheck ..."
# Each suppression with its reason:
#   missingIncludeSystem  the system and GoogleTest headers are not analysed, only included
#   useStlAlgorithm       a style preference for std::algorithms over plain loops, not a fault
#   unusedStructMember    (tests/ only) table rows are read through GetParam(), which cppcheck
#                         does not follow
cppcheck_log=$dir/cppcheck.log
cppcheck_args=("--enable=warning,style,performance,portability" --std=c++20 --library=googletest
  --inline-suppr --error-exitcode=1 -q -j "$(jobs)" --suppress=missingIncludeSystem
  --suppress=useStlAlgorithm "--suppress=unusedStructMember:tests/*")
: >"$cppcheck_log"
cppcheck "${cppcheck_args[@]}" --project="$dir/compile_commands.json" \
  '--file-filter=plugin/*' '--file-filter=host/*' '--file-filter=tests/*' \
  '--file-filter=tools/*' >>"$cppcheck_log" 2>&1 || true
cppcheck "${cppcheck_args[@]}" --project=build-fuzz/compile_commands.json \
  '--file-filter=fuzz/*' >>"$cppcheck_log" 2>&1 || true
# The Windows twins, which only the MinGW build compiles, as the Windows build sees them.
if [ ${#unseen[@]} -ne 0 ]; then
  cppcheck "${cppcheck_args[@]}" --library=windows --platform=win64 -D_WIN32 -D_WIN64 \
    -I include -I plugin -I host -I tools/authhost -I tests/support -I tests/windows \
    "${unseen[@]#"$PWD/"}" >>"$cppcheck_log" 2>&1 || true
fi
cppcheck_findings=$(grep -c -E '^[^ ]+:[0-9]+:[0-9]+: ' "$cppcheck_log" || true)
if [ "$cppcheck_findings" -ne 0 ] || grep -q -i -E 'cppcheck: error|failed to' "$cppcheck_log"; then
  cat "$cppcheck_log"
  status=1
fi
figure "cppcheck" "$((${#main_sources[@]} + ${#fuzz_sources[@]} + ${#unseen[@]})) sources, $cppcheck_findings findings"

if [ ${#unseen[@]} -ne 0 ]; then
  echo "only in the MinGW build (its warnings) and cppcheck, not clang-tidy: ${unseen[*]#"$PWD/"}"
fi
exit "$status"
