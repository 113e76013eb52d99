// SPDX-License-Identifier: Apache-2.0
// plugin_fuzzer.cpp - the libFuzzer target: each input is a sequence of host calls on the loaded
// plug-in, every answer checked against the model; at the end everything is released and not
// one block of the input's may stay allocated.
#include <sanitizer/allocator_interface.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "fuzz_calls.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "fuzz_session.h"
#include "plugin_loader.h"

namespace {

qelvux::host::Plugin g_plugin;

// Blocks allocated and not freed while an input runs, the fuzzer's own included. Only the
// input's thread counts: libFuzzer's own threads (the RSS watcher of -fork and -jobs) allocate
// whenever they like.
thread_local bool t_counting = false;
thread_local long t_liveBlocks = 0;

void onMalloc(const volatile void *, size_t) {
    if (t_counting) {
        ++t_liveBlocks;
    }
}

void onFree(const volatile void *block) {
    if (t_counting && block != nullptr) {
        --t_liveBlocks;
    }
}

struct Call {
    const char *name;
    void (*run)(qelvux::fuzz::Session &);
};

// Context establishment is where the state lives: it gets the most draws.
constexpr Call kCalls[] = {
    {"GenerateInitialCredential", qelvux::fuzz::generateCredential},
    {"GenerateInitialCred{AccessToken,ApiKey}", qelvux::fuzz::generateTokenCredential},
    {"gss_release_cred", qelvux::fuzz::releaseCredential},
    {"ProcessServerPrincipalName", qelvux::fuzz::processName},
    {"ProcessServerPrincipalName", qelvux::fuzz::processName},
    {"gss_release_name", qelvux::fuzz::releaseName},
    {"gss_init_sec_context", qelvux::fuzz::initSecContext},
    {"gss_init_sec_context", qelvux::fuzz::initSecContext},
    {"gss_init_sec_context", qelvux::fuzz::initSecContext},
    {"gss_init_sec_context", qelvux::fuzz::initSecContext},
    {"gss_delete_sec_context", qelvux::fuzz::deleteSecContext},
    {"gss_release_buffer", qelvux::fuzz::releaseBuffer},
    {"gss_display_status", qelvux::fuzz::displayStatus},
    {"a trivial operation", qelvux::fuzz::trivialOperation},
    {"kvrsecClientAuthPluginInit", qelvux::fuzz::callEntryPoint},
    {"GenerateInitialCredential", qelvux::fuzz::generateCredential},
};
constexpr size_t kCallCount = sizeof kCalls / sizeof kCalls[0];
static_assert(kCallCount == 16);

// QELVUX_FUZZ_TRACE=1 names each call as it runs, to read what an input (a seed, a finding)
// decodes to.
const bool g_trace = getenv("QELVUX_FUZZ_TRACE") != nullptr;

constexpr int kMostCallsPerInput = 64;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    std::string error;
    // The plug-in beside the fuzzer, built with the same instrumentation.
    if (!qelvux::host::loadPlugin(qelvux::host::defaultPluginPath(),
                                  qelvux::fuzz::logFunction(qelvux::fuzz::LogTarget::kFirst),
                                  &g_plugin, &error)) {
        (void)fprintf(stderr, "cannot load the plug-in: %s\n", error.c_str());
        abort();
    }
    FUZZ_CHECK(__sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0,
               "allocation hooks");
    qelvux::fuzz::untouchable();  // allocated once, outside every count
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Each input starts from the same plug-in state: the first log function stored.
    ClientAuthFunctionTable table;
    const char *text = nullptr;
    int32_t length = 0;
    FUZZ_CHECK(g_plugin.init(2, &table, qelvux::fuzz::logFunction(qelvux::fuzz::LogTarget::kFirst),
                             &text, &length) == PLUGIN_OK,
               "entry point");

    t_liveBlocks = 0;
    t_counting = true;
    {
        qelvux::fuzz::Input input(data, size);
        qelvux::fuzz::Session session(g_plugin.init, g_plugin.ops, &input);
        for (int call = 0; call < kMostCallsPerInput && !input.done(); ++call) {
            const Call &next = kCalls[input.pick(kCallCount)];
            if (g_trace) {
                (void)fprintf(stderr, "  %s\n", next.name);
            }
            next.run(session);
        }
        session.releaseAll();
    }
    t_counting = false;
    FUZZ_CHECK(t_liveBlocks == 0, "every handle and buffer released, nothing leaked");
    return 0;
}
