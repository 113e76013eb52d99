#!/usr/bin/env bash
# test-instructions.sh - the instructions of one whole connection (credential, name, context,
# token and every release) through the plug-in, the interface floor and the floor, for every
# handshake case of the benchmarks, counted under callgrind. Unlike timings they do not depend on
# how busy the machine is: the counts must be the same in two runs, and each case's plug-in/floor
# ratio must stay within its budget in bench/instruction_budget.txt. Reuses the default build.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/common.sh
need_packages cmake g++ libgtest-dev nlohmann-json3-dev valgrind

budget=bench/instruction_budget.txt
out=build/instructions
run_logged build/configure.log cmake --preset default
run_logged build/instructions-build.log cmake --build --preset default --target qelvux_instructions

# Two runs at once: the second only proves the first's counts are repeatable.
rm -rf "$out"
for run in 1 2; do
  mkdir -p "$out/run-$run"
  valgrind --tool=callgrind --collect-atstart=no --dump-line=no --dump-instr=no \
    --callgrind-out-file="$out/run-$run/callgrind.out" build/bin/qelvux_instructions \
    >"$out/run-$run/stdout.txt" 2>"$out/run-$run/valgrind.log" &
done
status=0
for run in 1 2; do
  wait -n || status=1
done
if [ "$status" -ne 0 ]; then
  cat "$out"/run-*/stdout.txt "$out"/run-*/valgrind.log
  echo "test-instructions.sh: qelvux_instructions failed under callgrind" >&2
  exit 1
fi

# "case side instructions", one line per dump the program asked for.
counts() {
  awk '/^desc: Trigger: Client Request: / { sub(/^desc: Trigger: Client Request: /, ""); name = $0 }
       /^summary: / && name != "" { print name, $2; name = "" }' "$1"/callgrind.out.* | sort
}
counts "$out/run-1" >"$out/counts-1.txt"
counts "$out/run-2" >"$out/counts-2.txt"
if [ ! -s "$out/counts-1.txt" ]; then
  echo "test-instructions.sh: callgrind wrote no counts (see $out/run-1)" >&2
  exit 1
fi
if ! diff "$out/counts-1.txt" "$out/counts-2.txt"; then
  echo "test-instructions.sh: the counts differ between two runs" >&2
  exit 1
fi
connections=$(awk '/connections per count/ { print $1 }' "$out/run-1/stdout.txt")

# The table in the order of the budget file, then the verdict. A case without a budget, or a
# budget without a case, fails too: both mean the two lists drifted apart.
awk -v connections="$connections" -v budget_file="$budget" '
  FNR == NR { count[$1, $2] = $3; cases[$1] = 1; next }
  /^#/ || NF == 0 { next }
  {
    order[++n] = $1; limit[$1] = $2
  }
  END {
    printf "%-26s %10s %10s %10s %8s %8s %10s\n", "case", "plug-in", "interface", "floor",
           "ratio", "budget", "plug-in/if"
    failed = 0; worst = 0
    for (i = 1; i <= n; ++i) {
      c = order[i]
      if (!((c, "plugin") in count) || !((c, "floor") in count)) {
        printf "%-26s no counts: the budget names a case the program does not count\n", c
        failed++; continue
      }
      delete cases[c]
      p = count[c, "plugin"]; f = count[c, "floor"]; s = count[c, "interface"]
      ratio = p / f
      over = ratio > limit[c]
      failed += over
      if (ratio / limit[c] > worst) { worst = ratio / limit[c]; worst_case = c; worst_ratio = ratio }
      printf "%-26s %10.0f %10.0f %10.0f %8.3f %8.3f %10.3f%s\n", c, p / connections,
             s / connections, f / connections, ratio, limit[c], p / s, over ? "  OVER BUDGET" : ""
    }
    for (c in cases) {
      printf "%-26s no budget in %s\n", c, budget_file
      failed++
    }
    printf "(instructions per connection, the mean of %d after a first one; identical in two runs)\n",
           connections
    printf "== Instructions: %d cases, %d outside the budget; tightest %s, ratio %.3f of budget %.3f\n", n, failed,
           worst_case, worst_ratio, limit[worst_case]
    exit failed > 0
  }' "$out/counts-1.txt" "$budget"
