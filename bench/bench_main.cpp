// bench_main.cpp - loads the plug-in, proves each floor writes the plug-in's token, then runs the
// benchmarks and prints the plug-in/floor ratios. With --medians_out=FILE it also writes each
// benchmark's medians; "qelvux_bench --merge FILE..." prints the tables over several such runs.
#include <benchmark/benchmark.h>
#include <stdio.h>

#include <fstream>
#include <iostream>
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

void registerEverything() {
    registerHandshakeBenchmarks();
    registerOperationBenchmarks();
    registerScalingBenchmarks();
}

// The tables over several runs, each a process of its own and so a layout in memory of its own.
int merge(int count, char **files) {
    registerEverything();
    RatioReporter reporter;
    for (int i = 0; i < count; ++i) {
        std::ifstream in(files[i]);
        if (!in || !reporter.readMedians(in)) {
            fprintf(stderr, "qelvux_bench: cannot read the medians in %s\n", files[i]);
            return 1;
        }
    }
    reporter.printSummary(std::cout, std::to_string(count) + (count == 1 ? " run" : " runs"));
    return 0;
}

// Takes --medians_out=FILE out of the arguments, which Google Benchmark would refuse.
std::string takeMediansOut(int *argc, char **argv) {
    const std::string flag = "--medians_out=";
    std::string file;
    int kept = 0;
    for (int i = 0; i < *argc; ++i) {
        if (std::string(argv[i]).rfind(flag, 0) == 0) {
            file = argv[i] + flag.size();
        } else {
            argv[kept++] = argv[i];
        }
    }
    *argc = kept;
    return file;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc >= 2 && std::string(argv[1]) == "--merge") {
        return merge(argc - 2, argv + 2);
    }
    std::string mediansOut = takeMediansOut(&argc, argv);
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
    registerEverything();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    unloadLibraries();
    if (!mediansOut.empty()) {
        std::ofstream out(mediansOut);
        reporter.writeMedians(out);
        if (!out) {
            fprintf(stderr, "qelvux_bench: cannot write %s\n", mediansOut.c_str());
            return 1;
        }
    }
    return 0;
}
