// SPDX-License-Identifier: Apache-2.0
// paired_runner.h - measures the plug-in and its floors in the same moments: each iteration runs
// one timed block of every side in turn, so a disturbance on a loaded machine falls on all sides
// alike and their ratio stays true.
#ifndef QELVUX_BENCH_PAIRED_RUNNER_H
#define QELVUX_BENCH_PAIRED_RUNNER_H

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace qelvux::bench {

// Counters every paired benchmark reports: nanoseconds per call of each side, and the ratios.
inline constexpr const char *kPluginNs = "plugin_ns";
inline constexpr const char *kFloorNs = "floor_ns";
inline constexpr const char *kInterfaceNs = "interface_ns";
inline constexpr const char *kRatio = "ratio";
inline constexpr const char *kInterfaceRatio = "vs_interface";

struct PairedSide {
    const char *counter;  // kPluginNs, kFloorNs or kInterfaceNs
    // Runs one block of calls and returns the seconds its timed part took, or a negative value
    // when the library refused a call.
    std::function<double()> timedBlock;
};

// Rotates which side goes first from one iteration to the next.
void runPaired(benchmark::State &state, const std::vector<PairedSide> &sides, int callsPerBlock);

// Seconds since an arbitrary start, for the blocks' own timing.
double nowSeconds();

}  // namespace qelvux::bench

#endif  // QELVUX_BENCH_PAIRED_RUNNER_H
