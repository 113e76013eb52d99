// handshake_bench.cpp - a whole connection through the plug-in beside its floors, per case, and
// the plug-in and its floor on 1, 2, 4 and 8 threads.
#include <benchmark/benchmark.h>

#include "bench_cases.h"
#include "floor_path.h"
#include "host_calls.h"
#include "paired_runner.h"
#include "ratio_reporter.h"

namespace qelvux::bench {
namespace {

constexpr HandshakeCase kCases[] = {
    {"password/8/16", CredentialKind::UseridPassword, 8, 16, false},
    {"password/8/16/mutual", CredentialKind::UseridPassword, 8, 16, true},
    {"password/1064/1064", CredentialKind::UseridPassword, 1064, 1064, false},
    {"password/1064/1064/mutual", CredentialKind::UseridPassword, 1064, 1064, true},
    {"access_token/0", CredentialKind::AccessToken, 0, 0, false},
    {"access_token/0/mutual", CredentialKind::AccessToken, 0, 0, true},
    {"access_token/1024", CredentialKind::AccessToken, 0, 1024, false},
    {"access_token/1024/mutual", CredentialKind::AccessToken, 0, 1024, true},
    {"access_token/8192", CredentialKind::AccessToken, 0, 8192, false},
    {"access_token/8192/mutual", CredentialKind::AccessToken, 0, 8192, true},
    {"api_key/8192", CredentialKind::ApiKey, 0, 8192, false},
    {"api_key/8192/mutual", CredentialKind::ApiKey, 0, 8192, true},
};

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

}  // namespace

const std::vector<ConnectionInput> &handshakeInputs() {
    static const std::vector<ConnectionInput> inputs = [] {
        std::vector<ConnectionInput> made;
        for (const HandshakeCase &shape : kCases) {
            made.push_back(makeInput(shape));
        }
        return made;
    }();
    return inputs;
}

std::string describe(const HandshakeCase &shape) {
    std::string text;
    switch (shape.kind) {
        case CredentialKind::UseridPassword:
            text = "user ID " + std::to_string(shape.useridLen) + ", password " +
                   std::to_string(shape.secretLen);
            break;
        case CredentialKind::AccessToken:
            text = "access token " + std::to_string(shape.secretLen);
            break;
        case CredentialKind::ApiKey:
            text = "API key " + std::to_string(shape.secretLen);
            break;
    }
    return shape.mutual ? text + ", mutual" : text;
}

void registerHandshakeBenchmarks() {
    for (const ConnectionInput &input : handshakeInputs()) {
        registerRole(std::string("handshake/") + input.shape.label,
                     BenchmarkRole{Section::Handshake, describe(input.shape)},
                     [&input](benchmark::State &state) { pairedConnections(state, &input); })
            ->UseManualTime();
    }
}

void registerScalingBenchmarks() {
    for (const ConnectionInput &input : handshakeInputs()) {
        for (const char *label : kScalingCases) {
            if (std::string(label) != input.shape.label) {
                continue;
            }
            auto *benchmark =
                registerRole(std::string("scaling/") + label,
                             BenchmarkRole{Section::Scaling, describe(input.shape)},
                             [&input](benchmark::State &state) { pairedThreads(state, &input); });
            for (int threads : kThreadCounts) {
                benchmark->Threads(threads);
            }
            benchmark->UseManualTime();
        }
    }
}

}  // namespace qelvux::bench
