#!/usr/bin/env bash
# Builds the plug-in and its benchmarks (preset "bench"), prints the plug-in/floor ratios and the
# thread scaling, and draws docs/performance-size.svg and docs/performance-threads.svg from the
# figures. Extra arguments go to the benchmark binary (e.g. --benchmark_filter=...).
# QELVUX_BENCH_CPUS=2-9 pins the runs to those CPUs; by default they take the least busy ones.
# QELVUX_BENCH_RUNS=5 sets how many processes run one after the other: where the loader places
# the libraries moves the small ratios by several percent, so the tables give the median over
# the runs, each with a layout of its own.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/lib/common.sh
# Google Benchmark and gnuplot are the two things the test build does not need.
need_packages cmake g++ make libbenchmark-dev gnuplot-nox

run_logged build-bench/bench-build.log cmake --preset bench
run_logged build-bench/bench-build.log cmake --build --preset bench

# Per-CPU busy share over one second, one "cpu percent" line per CPU this process may use.
cpu_busy() {
  local allowed
  allowed=$(awk '/^Cpus_allowed_list/ { print $2 }' /proc/self/status)
  { cat /proc/stat; sleep 1; echo ---; cat /proc/stat; } | awk -v allowed="$allowed" '
    BEGIN {
      n = split(allowed, ranges, ",")
      for (i = 1; i <= n; ++i) {
        if (split(ranges[i], ends, "-") == 1) ends[2] = ends[1]
        for (c = ends[1] + 0; c <= ends[2] + 0; ++c) ok["cpu" c] = 1
      }
    }
    /^---/ { second = 1; next }
    /^cpu[0-9]/ && ($1 in ok) {
      busy = $2 + $3 + $4 + $7 + $8 + $9; total = busy + $5 + $6
      if (second) {
        t = total - t0[$1]
        share = t > 0 ? 100 * (busy - b0[$1]) / t : 0
        printf "%s %.0f\n", substr($1, 4), share
      } else { b0[$1] = busy; t0[$1] = total }
    }'
}

# How busy the machine is matters to every figure: report it before and after.
report_load() {
  local busy
  busy=$(cpu_busy)
  echo "load average $(cut -d' ' -f1-3 /proc/loadavg); busy CPUs over the last second:" \
    "$(awk '{ s += $2 } END { printf "%.1f of %d", s / 100, NR }' <<<"$busy")"
  if [ -n "${cpus:-}" ]; then
    echo "pinned CPUs $cpus, each busy (%): $(awk -v list=",$cpus," '
      index(list, "," $1 ",") { printf "%s%s:%s", sep, $1, $2; sep = " " }' <<<"$busy")"
  fi
}

# Eight CPUs for the 8-thread runs (fewer on a smaller machine), the least busy first; pinning
# keeps builds running beside us off them and stops the scheduler moving the threads around.
cpus=${QELVUX_BENCH_CPUS:-}
if [ -z "$cpus" ] && command -v taskset >/dev/null; then
  cpus=$(cpu_busy | sort -k2,2n -k1,1n | head -n 8 | cut -d' ' -f1 | sort -n | paste -sd, -)
fi
pin=()
if [ -n "$cpus" ]; then
  pin=(taskset -c "$cpus")
fi

runs=${QELVUX_BENCH_RUNS:-5}
echo "before: $(report_load)"
echo "machine: $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo), $(nproc) CPUs"
rm -f build-bench/run-*.txt build-bench/run-*.tsv build-bench/run-*.json
for run in $(seq "$runs"); do
  "${pin[@]}" ./build-bench/bin/qelvux_bench \
    --benchmark_repetitions=5 \
    --benchmark_min_time=0.1 \
    --benchmark_enable_random_interleaving=true \
    --benchmark_display_aggregates_only=true \
    --benchmark_out="build-bench/run-$run.json" \
    --benchmark_out_format=json \
    --medians_out="build-bench/run-$run.tsv" \
    "$@" >"build-bench/run-$run.txt" 2>&1 || {
    cat "build-bench/run-$run.txt" >&2
    exit 1
  }
  awk -v run="$run of $runs" '
    /^highest/ { ratios = ratios sep $4; sep = ", " }
    /^4 threads/ { scaling = scaling tsep $3; tsep = ", " }
    END { print "run " run ": highest ratios " ratios "; 4 threads " scaling " times one thread" }
  ' "build-bench/run-$run.txt"
done
./build-bench/bin/qelvux_bench --merge --plot_data=build-bench build-bench/run-*.tsv
gnuplot -e "data='build-bench'; out='docs'" bench/performance.gp
echo
echo "after: $(report_load)"
echo "Each run's tables: build-bench/run-N.txt; all repetitions: build-bench/run-N.json"
echo "Pictures: docs/performance-size.svg, docs/performance-threads.svg"
