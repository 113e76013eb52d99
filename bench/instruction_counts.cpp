// SPDX-License-Identifier: Apache-2.0
// instruction_counts.cpp - the instructions of whole connections through the plug-in, the
// interface floor and the floor, for every handshake case, counted by callgrind. Each count is
// dumped under the name "case side" (scripts/test-instructions.sh reads the dumps), and covers
// kCounted connections after a first one that warms the allocator and the caches of the loader.
// Run it under valgrind --tool=callgrind --collect-atstart=no.
#include <valgrind/callgrind.h>

#include <iostream>
#include <string>

#include "bench_cases.h"
#include "floor_path.h"
#include "host_calls.h"

using namespace qelvux::bench;

namespace {

constexpr int kCounted = 100;

template <typename Connect>
bool count(const ConnectionInput &input, const char *side, Connect connect) {
    if (!connect()) {
        std::cerr << "qelvux_instructions: " << input.shape.label << " " << side
                  << ": the library refused a call\n";
        return false;
    }
    bool ok = true;
    CALLGRIND_ZERO_STATS;
    CALLGRIND_TOGGLE_COLLECT;
    for (int i = 0; i < kCounted; ++i) {
        ok &= connect();
    }
    CALLGRIND_TOGGLE_COLLECT;
    std::string name = std::string(input.shape.label) + " " + side;
    CALLGRIND_DUMP_STATS_AT(name.c_str());
    return ok;
}

}  // namespace

int main() {
    if (RUNNING_ON_VALGRIND == 0) {
        std::cerr << "qelvux_instructions: run me under valgrind --tool=callgrind "
                     "--collect-atstart=no\n";
        return 2;
    }
    std::string error;
    if (!loadLibraries(&error)) {
        std::cerr << "qelvux_instructions: " << error << "\n";
        return 1;
    }
    bool ok = floorsDoThePluginsJob();
    becomeMultiThreaded();
    std::cout << kCounted << " connections per count" << std::endl;
    for (const ConnectionInput &input : handshakeInputs()) {
        ok = ok && count(input, "plugin", [&input] { return hostHandshake(plugin(), input); });
        ok = ok &&
             count(input, "interface", [&input] { return hostHandshake(interfaceFloor(), input); });
        ok = ok && count(input, "floor", [&input] {
                 floorHandshake(input);
                 return true;
             });
    }
    unloadLibraries();
    return ok ? 0 : 1;
}
