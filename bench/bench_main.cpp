// SPDX-License-Identifier: Apache-2.0
// bench_main.cpp - loads the plug-in, proves each floor writes the plug-in's token, then runs the
// benchmarks and prints the plug-in/floor ratios. With --medians_out=FILE it also writes each
// benchmark's medians; "qelvux_bench --merge [--plot_data=DIR] FILE..." prints the tables over
// several such runs and writes the data of the pictures into DIR.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iostream>
#include <string>

#include "bench_cases.h"
#include "host_calls.h"
#include "ratio_reporter.h"

using namespace qelvux::bench;

namespace {

void registerEverything() {
    registerHandshakeBenchmarks();
    registerSizeBenchmarks();
    registerOperationBenchmarks();
    registerScalingBenchmarks();
}

// Takes flag=VALUE out of the arguments, which Google Benchmark would refuse.
std::string takeFlag(const std::string &flag, int *argc, char **argv) {
    std::string value;
    int kept = 0;
    for (int i = 0; i < *argc; ++i) {
        if (std::string(argv[i]).rfind(flag, 0) == 0) {
            value = argv[i] + flag.size();
        } else {
            argv[kept++] = argv[i];
        }
    }
    *argc = kept;
    return value;
}

// The tables over several runs, each a process of its own and so a layout in memory of its own.
int merge(int count, char **files) {
    std::string plotData = takeFlag("--plot_data=", &count, files);
    registerEverything();
    RatioReporter reporter;
    for (int i = 0; i < count; ++i) {
        std::ifstream in(files[i]);
        if (!in || !reporter.readMedians(in)) {
            std::cerr << "qelvux_bench: cannot read the medians in " << files[i] << "\n";
            return 1;
        }
    }
    reporter.printSummary(std::cout, std::to_string(count) + (count == 1 ? " run" : " runs"));
    if (!plotData.empty() && !reporter.writePlotData(plotData)) {
        std::cerr << "qelvux_bench: cannot write the data of the pictures into " << plotData
                  << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc >= 2 && std::string(argv[1]) == "--merge") {
        return merge(argc - 2, argv + 2);
    }
    std::string mediansOut = takeFlag("--medians_out=", &argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    std::string error;
    if (!loadLibraries(&error)) {
        std::cerr << "qelvux_bench: " << error << "\n";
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
            std::cerr << "qelvux_bench: cannot write " << mediansOut << "\n";
            return 1;
        }
    }
    return 0;
}
