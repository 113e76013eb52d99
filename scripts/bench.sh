#!/usr/bin/env bash
# Builds the plug-in and its benchmarks (preset "bench") and prints the plug-in/floor ratios and
# the thread scaling. Extra arguments go to the benchmark binary (e.g. --benchmark_filter=...).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset bench >/dev/null
cmake --build --preset bench

# How busy the machine is matters to the thread scaling: report it before and after.
machine_load() {
  read -r _ a1 a2 a3 a4 a5 a6 a7 a8 _ </proc/stat
  sleep 1
  read -r _ b1 b2 b3 b4 b5 b6 b7 b8 _ </proc/stat
  local busy=$(((b1 + b2 + b3 + b6 + b7 + b8) - (a1 + a2 + a3 + a6 + a7 + a8)))
  local total=$((busy + (b4 + b5) - (a4 + a5)))
  echo "load average $(cut -d' ' -f1-3 /proc/loadavg); CPUs busy over the last second:" \
    "$(awk -v b="$busy" -v t="$total" -v n="$(nproc)" 'BEGIN { printf "%.1f of %d", n * b / t, n }')"
}

echo "before: $(machine_load)"
./build-bench/bin/qelvux_bench \
  --benchmark_repetitions=15 \
  --benchmark_min_time=0.1 \
  --benchmark_enable_random_interleaving=true \
  --benchmark_display_aggregates_only=true \
  --benchmark_out=build-bench/bench-results.json \
  --benchmark_out_format=json \
  "$@"
echo
echo "after: $(machine_load)"
echo "All repetitions: build-bench/bench-results.json"
