#!/usr/bin/env bash
# test-valgrind.sh - every test program of the suite, once, under valgrind memcheck, with every
# process it starts (authhost) traced too. Fails on any memcheck error and on any block left
# allocated at exit, of any kind; the only suppressions are the dynamic loader's own blocks
# (.ci/valgrind.supp).
#
# The allocation-failure tests run here as well: the test binaries define malloc themselves and
# forward to the C library's, and --soname-synonyms=somalloc=nouserintercepts keeps valgrind
# from replacing that definition, so failures are still injected while memcheck watches every
# block underneath.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/common.sh
need_packages cmake g++ libgtest-dev nlohmann-json3-dev valgrind

echo "--- building (default preset) ..."
run_logged build/build.log cmake --workflow --preset build

bin=$PWD/build/bin
logs=$PWD/build/valgrind
rm -rf "$logs"
mkdir -p "$logs"

# Every program CTest runs must be covered here or named as skipped.
known=" $bin/plugin_tests $bin/authhost_tests $bin/c_host "
# readelf over the file, nothing of ours runs
skipped=" $PWD/tests/hardening/check_elf_hardening.sh $PWD/tests/hardening/check_imports.sh "
skipped+=" $(command -v valgrind) "  # the ThreadCheckers tests: helgrind and drd already
skipped+=" $bin/qelvux_bench "  # Google Benchmark's threads and caches; the tests cover the plug-in
while read -r program; do
  case "$known$skipped" in
    *" $program "*) ;;
    *)
      echo "ctest runs $program, which $0 does not know: run it under valgrind too" >&2
      exit 1
      ;;
  esac
done < <(ctest --test-dir build --show-only=json-v1 |
  awk '/"command" : $/ { want = 1; next } want && /"/ { gsub(/^[ \t]*"|",?[ \t]*$/, ""); print; want = 0 }' |
  sort -u)

memcheck=(valgrind --tool=memcheck --error-exitcode=99 --leak-check=full --show-leak-kinds=all
  --errors-for-leak-kinds=all --suppressions=.ci/valgrind.supp
  --soname-synonyms=somalloc=nouserintercepts --trace-children=yes
  --trace-children-skip='/bin/*,/usr/bin/*' --child-silent-after-fork=yes
  --log-file="$logs/%p.log")

# authhost_tests spends its time starting authhost processes; shards keep both cores busy.
shards=$(cpu_count)
pids=()
"${memcheck[@]}" "$bin/plugin_tests" --gtest_brief=1 >"$logs/plugin_tests.out" 2>&1 &
pids+=($!)
"${memcheck[@]}" "$bin/c_host" "$bin/QELVUXAUTH64.so" >"$logs/c_host.out" 2>&1 &
pids+=($!)
for ((shard = 0; shard < shards; shard++)); do
  GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard "${memcheck[@]}" "$bin/authhost_tests" \
    --gtest_brief=1 >"$logs/authhost_tests.$shard.out" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done

processes=0 errors=0 allocations=0 leaked=0 bad=()
for log in "$logs"/*.log; do
  processes=$((processes + 1))
  count=$(sed -n 's/.*ERROR SUMMARY: \([0-9,]*\) errors.*/\1/p' "$log" | tr -d ,)
  if [ -z "$count" ]; then
    bad+=("$log (no summary: the process did not end normally)")
    continue
  fi
  errors=$((errors + count))
  made=$(sed -n 's/.*total heap usage: \([0-9,]*\) allocs.*/\1/p' "$log" | tr -d ,)
  allocations=$((allocations + ${made:-0}))
  left=$(sed -n -E 's/.*(definitely lost|indirectly lost|possibly lost|still reachable): ([0-9,]+) bytes.*/\2/p' "$log" |
    tr -d , | awk '{ n += $1 } END { print n + 0 }')
  leaked=$((leaked + left))
  if [ "$count" -ne 0 ]; then
    bad+=("$log")
  fi
done
tests=$(cat "$logs"/*.out | sed -n 's/^\[==========\] \([0-9]*\) tests\{0,1\} from .* ran\..*/\1/p' |
  awk '{ n += $1 } END { print n + 0 }')

if [ "$status" -ne 0 ] || [ ${#bad[@]} -ne 0 ]; then
  grep -h -E '^\[  FAILED  \]' "$logs"/*.out || true
  for log in "${bad[@]}"; do
    echo "## $log"
    head -n 60 "${log%% *}"
  done
  status=1
fi
figure "valgrind memcheck" "$processes processes ($tests test cases; authhost runs included), $errors errors, $leaked bytes left allocated at exit, $allocations allocations watched"
exit "$status"
