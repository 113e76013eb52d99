// SPDX-License-Identifier: Apache-2.0
// handshake_bench.cpp - a whole connection through the plug-in beside its floors, per case and
// per secret size, and the plug-in and its floor on 1, 2, 4 and 8 threads.
#include <benchmark/benchmark.h>

#include "bench_cases.h"
#include "floor_path.h"
#include "host_calls.h"
#include "paired_runner.h"
#include "ratio_reporter.h"

namespace qelvux::bench {
namespace {

// Scaling is measured on the smallest connection, where the allocator dominates, and the
// largest, where the copies do.
constexpr const char *kScalingCases[] = {"password/8/16", "api_key/8192"};
constexpr int kThreadCounts[] = {1, 2, 4, 8};

// Long enough that reading the clock, and the first calls after the other side ran, cost well
// under 1% of a block.
constexpr int kHandshakesPerBlock = 256;

double timedHandshakes(const ClientAuthFunctionTable &ops, const ConnectionInput &input) {
    double start = nowSeconds();
    for (int i = 0; i < kHandshakesPerBlock; ++i) {
        if (!hostHandshake(ops, input)) {
            return -1;
        }
    }
    return nowSeconds() - start;
}

double timedFloorHandshakes(const ConnectionInput &input) {
    double start = nowSeconds();
    for (int i = 0; i < kHandshakesPerBlock; ++i) {
        floorHandshake(input);
    }
    return nowSeconds() - start;
}

void pairedConnections(benchmark::State &state, const ConnectionInput *input) {
    std::vector<PairedSide> sides = {
        {kPluginNs, [input] { return timedHandshakes(plugin(), *input); }},
        {kFloorNs, [input] { return timedFloorHandshakes(*input); }},
        {kInterfaceNs, [input] { return timedHandshakes(interfaceFloor(), *input); }},
    };
    runPaired(state, sides, kHandshakesPerBlock);
}

// The plug-in and its floor on several threads, paired as on one: each thread alternates blocks
// of both sides and times them itself, so that a busy machine slows both alike. Each thread
// works on bytes of its own, as each connection of a host does.
void pairedThreads(benchmark::State &state, const ConnectionInput *shared) {
    const ConnectionInput input = *shared;
    std::vector<PairedSide> sides = {
        {kPluginNs, [&input] { return timedHandshakes(plugin(), input); }},
        {kFloorNs, [&input] { return timedFloorHandshakes(input); }},
    };
    runPaired(state, sides, kHandshakesPerBlock);
}

void registerConnections(const std::vector<ConnectionInput> &inputs, Section section,
                         const std::string &prefix) {
    for (const ConnectionInput &input : inputs) {
        registerRole(prefix + input.shape.label,
                     BenchmarkRole{section, describe(input.shape), input.shape.secretLen},
                     [&input](benchmark::State &state) { pairedConnections(state, &input); })
            ->UseManualTime();
    }
}

}  // namespace

void registerHandshakeBenchmarks() {
    registerConnections(handshakeInputs(), Section::kHandshake, "handshake/");
}

void registerSizeBenchmarks() {
    registerConnections(sizeSweepInputs(), Section::kSize, "size/");
}

void registerScalingBenchmarks() {
    for (const ConnectionInput &input : handshakeInputs()) {
        for (const char *label : kScalingCases) {
            if (std::string(label) != input.shape.label) {
                continue;
            }
            auto *benchmark = registerRole(
                std::string("scaling/") + label,
                BenchmarkRole{Section::kScaling, describe(input.shape), input.shape.secretLen},
                [&input](benchmark::State &state) { pairedThreads(state, &input); });
            for (int threads : kThreadCounts) {
                benchmark->Threads(threads);
            }
            benchmark->UseManualTime();
        }
    }
}

}  // namespace qelvux::bench
