// bench_main.cpp - loads the plug-in, proves each floor writes the plug-in's token, then runs the
// benchmarks and prints the plug-in/floor ratios.
#include <benchmark/benchmark.h>
#include <stdio.h>

#include <string>
#include <thread>

#include "bench_cases.h"
#include "floor_path.h"
#include "host_calls.h"
#include "ratio_reporter.h"

using namespace qelvux::bench;

namespace {

// A floor that skipped part of the job would flatter the plug-in.
bool floorsDoThePluginsJob() {
    for (const ConnectionInput &input : handshakeInputs()) {
        std::vector<unsigned char> expected = hostToken(plugin(), input);
        if (expected.empty() || expected != floorToken(input) ||
            expected != hostToken(interfaceFloor(), input)) {
            fprintf(stderr, "qelvux_bench: %s: a floor's token differs from the plug-in's\n",
                    input.shape.label);
            return false;
        }
    }
    return true;
}

// A database client is a multi-threaded process, and malloc takes its locking paths once a
// second thread has existed. Making that so before the first measurement puts every benchmark,
// on one thread or several, in the same mode.
void becomeMultiThreaded() {
    std::thread([] {}).join();
}

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    std::string error;
    if (!loadLibraries(&error)) {
        fprintf(stderr, "qelvux_bench: %s\n", error.c_str());
        return 1;
    }
    if (!floorsDoThePluginsJob()) {
        unloadLibraries();
        return 1;
    }
    becomeMultiThreaded();
    registerHandshakeBenchmarks();
    registerOperationBenchmarks();
    registerScalingBenchmarks();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    unloadLibraries();
    return 0;
}
