// SPDX-License-Identifier: Apache-2.0
// operation_bench.cpp - credential creation, gss_init_sec_context and gss_display_status alone,
// each beside its floors. A burst of calls is timed; releasing what it made is not.
#include <benchmark/benchmark.h>
#include <string.h>

#include <array>
#include <string>

#include "bench_cases.h"
#include "floor_path.h"
#include "host_calls.h"
#include "paired_runner.h"
#include "ratio_reporter.h"

namespace qelvux::bench {
namespace {

// Times single operations by running them in bursts of kBurst calls, once through a library's
// function table and once through the direct floor. The burst functions share one shape: start
// from empty handles, read the clock around the calls alone, release afterwards, and return the
// elapsed seconds. The paired functions wrap them as sides for runPaired, which interleaves them
// and works out nanoseconds per call. registerOperationBenchmarks connects each benchmark to its
// summary row; it only registers, so the libraries and inputs must still be there when the
// benchmarks run later.
constexpr size_t kBurst = 32;

// The status the host is most likely to ask about after a failed connection.
constexpr OM_uint32 kDisplayedMinor = MINOR_NO_MEMORY;
constexpr char kDisplayedText[] = "Memory allocation error";

template <typename Handle>
using Burst = std::array<Handle, kBurst>;

double hostCredentials(const ClientAuthFunctionTable &ops, const ConnectionInput &input) {
    // The handles start null, so a call that fails without writing its output leaves a null for
    // the release loop and not an indeterminate pointer.
    Burst<gss_cred_id_t> handles{};
    bool ok = true;
    double start = nowSeconds();
    for (gss_cred_id_t &handle : handles) {
        // The &= does not short-circuit: after a refusal the remaining calls still run, and one
        // failure is enough to keep ok false.
        ok &= hostMakeCredential(ops, input, &handle);
    }
    double elapsed = nowSeconds() - start;
    for (gss_cred_id_t &handle : handles) {
        hostReleaseCredential(ops, &handle);
    }
    // runPaired takes a negative time as a refused call and stops the benchmark. The release loop
    // has run by then, on failure too.
    return ok ? elapsed : -1;
}

double floorCredentials(const ConnectionInput &input) {
    Burst<gss_cred_id_t> handles{};
    double start = nowSeconds();
    for (gss_cred_id_t &handle : handles) {
        handle = floorMakeCredential(input);
    }
    double elapsed = nowSeconds() - start;
    for (gss_cred_id_t handle : handles) {
        floorReleaseCredential(handle);
    }
    return elapsed;
}

// Several contexts from the same handles, as a host opening connections for one user does.
double hostEstablishing(const ClientAuthFunctionTable &ops, gss_cred_id_t credential,
                        gss_name_t name) {
    // The contexts must start null, because a non-null handle means the second call of an exchange
    // (see initSecContext in the interface floor) and would skip the work being timed.
    Burst<gss_ctx_id_t> contexts{};
    Burst<gss_buffer_desc> tokens{};
    bool ok = true;
    double start = nowSeconds();
    for (size_t i = 0; i < kBurst; ++i) {
        ok &= hostEstablish(ops, credential, name, &contexts[i], &tokens[i], false);
    }
    double elapsed = nowSeconds() - start;
    for (size_t i = 0; i < kBurst; ++i) {
        hostReleaseContext(ops, &contexts[i], &tokens[i]);
    }
    return ok ? elapsed : -1;
}

double floorEstablishing(gss_cred_id_t credential, gss_name_t name) {
    Burst<gss_ctx_id_t> contexts{};
    Burst<gss_buffer_desc> tokens{};
    double start = nowSeconds();
    for (size_t i = 0; i < kBurst; ++i) {
        contexts[i] = floorEstablish(credential, name, &tokens[i]);
    }
    double elapsed = nowSeconds() - start;
    for (size_t i = 0; i < kBurst; ++i) {
        floorReleaseContext(contexts[i], &tokens[i]);
    }
    return elapsed;
}

double hostStatusTexts() {
    Burst<gss_buffer_desc> texts{};
    bool ok = true;
    double start = nowSeconds();
    for (gss_buffer_desc &text : texts) {
        ok &= hostDisplayStatus(plugin(), kDisplayedMinor, &text);
    }
    double elapsed = nowSeconds() - start;
    for (gss_buffer_desc &text : texts) {
        hostReleaseBuffer(plugin(), &text);
    }
    return ok ? elapsed : -1;
}

double floorStatusTexts() {
    Burst<gss_buffer_desc> texts{};
    double start = nowSeconds();
    for (gss_buffer_desc &text : texts) {
        // sizeof counts the terminating NUL, so 24 bytes are passed for the 23 visible characters.
        floorDisplayStatus(kDisplayedText, sizeof(kDisplayedText), &text);
    }
    double elapsed = nowSeconds() - start;
    for (gss_buffer_desc &text : texts) {
        floorReleaseBuffer(&text);
    }
    return elapsed;
}

void pairedCredentials(benchmark::State &state, const ConnectionInput *input) {
    std::vector<PairedSide> sides = {
        {kPluginNs, [input] { return hostCredentials(plugin(), *input); }},
        {kFloorNs, [input] { return floorCredentials(*input); }},
        {kInterfaceNs, [input] { return hostCredentials(interfaceFloor(), *input); }},
    };
    // The last argument must equal the number of calls in a block, as runPaired divides by it: a
    // burst that takes 6.4 microseconds is reported as 6400 / 32 = 200 ns per call.
    runPaired(state, sides, static_cast<int>(kBurst));
}

void pairedEstablishing(benchmark::State &state, const ConnectionInput *input) {
    // Each side establishes from handles it made itself.
    gss_cred_id_t pluginCredential = GSS_C_NO_CREDENTIAL;
    gss_name_t pluginName = GSS_C_NO_NAME;
    gss_cred_id_t interfaceCredential = GSS_C_NO_CREDENTIAL;
    gss_name_t interfaceName = GSS_C_NO_NAME;
    if (!hostMakeCredential(plugin(), *input, &pluginCredential) ||
        !hostMakeName(plugin(), *input, &pluginName) ||
        !hostMakeCredential(interfaceFloor(), *input, &interfaceCredential) ||
        !hostMakeName(interfaceFloor(), *input, &interfaceName)) {
        state.SkipWithError("a library refused the credential or the name");
        return;
    }
    gss_cred_id_t floorCredential = floorMakeCredential(*input);
    gss_name_t floorName = floorMakeName(*input);
    // The lambdas refer to the local handles, which works because runPaired has finished with the
    // sides when it returns.
    std::vector<PairedSide> sides = {
        {kPluginNs, [&] { return hostEstablishing(plugin(), pluginCredential, pluginName); }},
        {kFloorNs, [&] { return floorEstablishing(floorCredential, floorName); }},
        {kInterfaceNs,
         [&] { return hostEstablishing(interfaceFloor(), interfaceCredential, interfaceName); }},
    };
    runPaired(state, sides, static_cast<int>(kBurst));
    // Releasing has to wait until runPaired is done, since each block reuses the same handles.
    // Each handle goes back to the library that made it. runPaired also returns normally after a
    // refused call, so this cleanup runs then as well.
    floorReleaseName(floorName);
    floorReleaseCredential(floorCredential);
    hostReleaseName(interfaceFloor(), &interfaceName);
    hostReleaseCredential(interfaceFloor(), &interfaceCredential);
    hostReleaseName(plugin(), &pluginName);
    hostReleaseCredential(plugin(), &pluginCredential);
}

void pairedStatusTexts(benchmark::State &state) {
    // The interface floor has no status texts: the handshake never asks for one.
    std::vector<PairedSide> sides = {{kPluginNs, hostStatusTexts}, {kFloorNs, floorStatusTexts}};
    // With only two sides, runPaired sets no interface counters, and the summary table shows "-"
    // in both interface columns.
    runPaired(state, sides, static_cast<int>(kBurst));
}

// Returns a pointer into the container behind handshakeInputs(), which must therefore outlive the
// benchmarks. An unknown label gives null, so the labels listed in registerOperationBenchmarks
// must match a shape's label exactly.
const ConnectionInput *inputFor(const char *label) {
    for (const ConnectionInput &input : handshakeInputs()) {
        if (strcmp(input.shape.label, label) == 0) {
            return &input;
        }
    }
    return nullptr;
}

const char *creatorName(CredentialKind kind) {
    switch (kind) {
        case CredentialKind::kUseridPassword:
            return "GenerateInitialCredential";
        case CredentialKind::kAccessToken:
            return "GenerateInitialCredAccessToken";
        case CredentialKind::kApiKey:
            return "GenerateInitialCredApiKey";
    }
    // Reached only for a value outside the enumerators. Without a default case the compiler can
    // warn when a new kind is not handled.
    return "";
}

// Manual time is required here because runPaired reports each iteration through SetIterationTime;
// the wall clock would include the releases. The -1 marks a row without a secret length to plot.
template <typename Fn>
void registerOperation(const std::string &name, const std::string &row, Fn fn) {
    registerRole(name, BenchmarkRole{Section::kOperation, row, -1}, fn)->UseManualTime();
}

}  // namespace

void registerOperationBenchmarks() {
    for (const char *label : {"password/8/16", "password/1064/1064", "access_token/0",
                              "access_token/1024", "api_key/8192"}) {
        const ConnectionInput *input = inputFor(label);
        // The prefix keeps names apart, as both loops use "password/8/16" and the reporter finds
        // roles by name. The lambda copies the pointer, since the loop variable is gone when the
        // benchmark runs.
        registerOperation(
            std::string("credential/") + label,
            std::string(creatorName(input->shape.kind)) + ", " + describe(input->shape),
            [input](benchmark::State &state) { pairedCredentials(state, input); });
    }
    for (const char *label : {"password/8/16", "access_token/0", "api_key/8192"}) {
        const ConnectionInput *input = inputFor(label);
        registerOperation(std::string("init_sec_context/") + label,
                          "gss_init_sec_context, " + describe(input->shape),
                          [input](benchmark::State &state) { pairedEstablishing(state, input); });
    }
    // The status number in this row is plain text, not derived from kDisplayedMinor, so change the
    // two together.
    registerOperation("display_status", "gss_display_status, minor status 5", pairedStatusTexts);
}

}  // namespace qelvux::bench
