// SPDX-License-Identifier: Apache-2.0
// paired_runner.cpp - the interleaved timing of a plug-in and its floors.
#include "paired_runner.h"

#include <string.h>

#include <chrono>

namespace qelvux::bench {

// Runs the timed blocks of several sides in rotation and turns their summed seconds into per-call
// counters and ratios. The blocks take their times from nowSeconds, whose steady clock never runs
// backwards, which leaves negative values free to signal a refused call.
double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void runPaired(benchmark::State &state, const std::vector<PairedSide> &sides, int callsPerBlock) {
    std::vector<double> seconds(sides.size(), 0.0);
    size_t first = 0;
    for (auto _ : state) {
        double iterationSeconds = 0;
        for (size_t k = 0; k < sides.size(); ++k) {
            // With three sides the order is 0 1 2, then 1 2 0, then 2 0 1. The modulo needs at
            // least one side.
            size_t side = (first + k) % sides.size();
            double elapsed = sides[side].timedBlock();
            if (elapsed < 0) {
                state.SkipWithError("the library refused a call");
                return;
            }
            seconds[side] += elapsed;
            iterationSeconds += elapsed;
        }
        first = (first + 1) % sides.size();
        state.SetIterationTime(iterationSeconds);
    }
    double calls = static_cast<double>(state.iterations()) * callsPerBlock;
    double plugin = -1;
    double floor = -1;
    double interface = -1;
    // On several threads each thread measures itself; the counters are their average.
    auto perThread = [](double value) {
        return benchmark::Counter(value, benchmark::Counter::kAvgThreads);
    };
    for (size_t side = 0; side < sides.size(); ++side) {
        // For example, 0.00064 s over 100 iterations of 32 calls is 640000 / 3200 = 200 ns.
        double ns = seconds[side] * 1e9 / calls;
        state.counters[sides[side].counter] = perThread(ns);
        if (strcmp(sides[side].counter, kPluginNs) == 0) {
            plugin = ns;
        } else if (strcmp(sides[side].counter, kFloorNs) == 0) {
            floor = ns;
        } else {
            interface = ns;
        }
    }
    // The ratio comes from the totals, not from averaged per-iteration ratios. A side that did not
    // run is still -1, so its ratio is left out.
    if (plugin > 0 && floor > 0) {
        state.counters[kRatio] = perThread(plugin / floor);
    }
    if (plugin > 0 && interface > 0) {
        state.counters[kInterfaceRatio] = perThread(plugin / interface);
    }
}

}  // namespace qelvux::bench
