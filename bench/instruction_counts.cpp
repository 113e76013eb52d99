// instruction_counts.cpp - the instructions of whole connections through the plug-in, the
// interface floor and the floor, for every handshake case, counted by callgrind. Each count is
// dumped under the name "case side" (scripts/test-instructions.sh reads the dumps), and covers
// kCounted connections after a first one that warms the allocator and the caches of the loader.
// Run it under valgrind --tool=callgrind --collect-atstart=no.
#include <stdio.h>
#include <valgrind/callgrind.h>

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
        fprintf(stderr, "qelvux_instructions: %s %s: the library refused a call\n",
                input.shape.label, side);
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
        fprintf(stderr,
                "qelvux_instructions: run me under valgrind --tool=callgrind "
                "--collect-atstart=no\n");
        return 2;
    }
    std::string error;
    if (!loadLibraries(&error)) {
        fprintf(stderr, "qelvux_instructions: %s\n", error.c_str());
        return 1;
    }
    bool ok = floorsDoThePluginsJob();
    becomeMultiThreaded();
    printf("%d connections per count\n", kCounted);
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
