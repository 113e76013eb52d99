#!/usr/bin/env bash
# test-shuffle.sh - every GoogleTest binary of the default build (build/, made by
# `cmake --workflow --preset default`), run whole in a shuffled order, repeated, for a few fixed
# seeds. CTest runs each case in a process of its own, which hides a test that depends on what
# ran before it; this does not.
#
#   QELVUX_SHUFFLE_SEEDS   seeds to run (default "1 17 4242 65521")
#   QELVUX_SHUFFLE_REPEAT  shuffled repetitions per seed (default 20)
#
# A failure names its seed; replay it with
#   build/bin/plugin_tests --gtest_shuffle --gtest_repeat=20 --gtest_random_seed=SEED
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/common.sh

seeds=${QELVUX_SHUFFLE_SEEDS:-1 17 4242 65521}
repeat=${QELVUX_SHUFFLE_REPEAT:-20}

binaries=()
for binary in build/bin/*_tests; do
  [ -x "$binary" ] && binaries+=("$binary")
done
if [ ${#binaries[@]} -eq 0 ]; then
  echo "no test binaries in build/bin: run cmake --workflow --preset default first" >&2
  exit 1
fi

status=0
runs=0
failed=()
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for binary in "${binaries[@]}"; do
  for seed in $seeds; do
    runs=$((runs + 1))
    if "$binary" --gtest_shuffle --gtest_repeat="$repeat" --gtest_random_seed="$seed" \
      --gtest_brief=1 >"$log" 2>&1; then
      echo "$(basename "$binary") seed $seed: passed"
    else
      echo "$(basename "$binary") seed $seed: FAILED"
      grep -E '^\[  FAILED  \]|Failure$|^ *(Expected|Which is|Value of)' "$log" | sort -u | head -n 40
      failed+=("$(basename "$binary")@$seed")
      status=1
    fi
  done
done

names=$(for binary in "${binaries[@]}"; do basename "$binary"; done | paste -sd, -)
figure "Shuffle" "$names whole, shuffled x$repeat for seeds $(echo "$seeds" | tr ' ' ','): $((runs - ${#failed[@]}))/$runs runs passed${failed:+; failed ${failed[*]}}"
exit "$status"
