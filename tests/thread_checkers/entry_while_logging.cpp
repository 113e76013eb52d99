// SPDX-License-Identifier: Apache-2.0
// entry_while_logging.cpp - the entry point called again and again while other threads make
// failing, logging calls: the one case in which helgrind and drd see the stored log function
// change under a reader. Run under them with docs/valgrind-threads.supp; exits 0 when every call
// answered as it should and every failure's line reached a log function.
//
// With "host-race" the log functions handed over share a count without a lock: the host's own
// race, which the suppressions must leave reported.
#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <stdio.h>
#include <string.h>

#include "host_interface.h"

namespace {

constexpr int kWorkers = 4;
constexpr int kCallsPerWorker = 300;
constexpr int kEntryPointCalls = 300;

// Each worker counts its own lines: a shared counter would be a race of the test's own.
thread_local int t_lines = 0;

int32_t firstLog(int32_t, const char *, int32_t) {
    ++t_lines;
    return 0;
}

int32_t secondLog(int32_t, const char *, int32_t) {
    ++t_lines;
    return 1;
}

// The planted fault of "host-race".
int g_linesOfAllThreads = 0;

int32_t countLineUnlocked(int32_t, const char *, int32_t) {
    ++t_lines;
    ++g_linesOfAllThreads;
    return 0;
}

ClientAuthFunctionTable g_table;

struct Worker {
    pthread_t thread;
    int failures = 0;  // calls that did not answer GSS_S_NO_CONTEXT, or lines not sent
};

void *failCalls(void *argument) {
    Worker *worker = static_cast<Worker *>(argument);
    for (int i = 0; i < kCallsPerWorker; ++i) {
        OM_uint32 minor = 0;
        // No context variable: refused, and logged, before anything else is looked at.
        if (g_table.gss_init_sec_context(&minor, GSS_C_NO_CREDENTIAL, nullptr, GSS_C_NO_NAME,
                                         GSS_C_NO_OID, 0, 0, GSS_C_NO_CHANNEL_BINDINGS,
                                         GSS_C_NO_BUFFER, nullptr, nullptr, nullptr,
                                         nullptr) != GSS_S_NO_CONTEXT) {
            ++worker->failures;
        }
        // Under valgrind's one-thread-at-a-time scheduling this lets loads follow stores as
        // often as stores follow loads, so both accesses get reported (and suppressed).
        sched_yield();
    }
    worker->failures += kCallsPerWorker - t_lines;
    return nullptr;
}

}  // namespace

int main(int argc, char **argv) {
    bool hostRace = argc == 3 && strcmp(argv[2], "host-race") == 0;
    if (argc != 2 && !hostRace) {
        fprintf(stderr, "usage: %s PLUGIN [host-race]\n", argv[0]);
        return 2;
    }
    HostLogFunction logs[2] = {firstLog, secondLog};
    if (hostRace) {
        logs[0] = logs[1] = countLineUnlocked;
    }
    void *library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    void *symbol = library != nullptr ? dlsym(library, CLIENT_AUTH_ENTRY_POINT_NAME) : nullptr;
    if (symbol == nullptr) {
        fprintf(stderr, "%s: %s\n", argv[1], dlerror());
        return 1;
    }
    auto init = reinterpret_cast<kvrsecClientAuthPluginInitFn>(symbol);
    const char *text = nullptr;
    int32_t length = 0;
    if (init(CLIENT_AUTH_INTERFACE_VERSION, &g_table, logs[0], &text, &length) != PLUGIN_OK) {
        fprintf(stderr, "the entry point refused\n");
        return 1;
    }

    Worker workers[kWorkers];
    for (Worker &worker : workers) {
        if (pthread_create(&worker.thread, nullptr, failCalls, &worker) != 0) {
            fprintf(stderr, "pthread_create failed\n");
            return 1;
        }
    }
    int failures = 0;
    for (int i = 0; i < kEntryPointCalls; ++i) {
        ClientAuthFunctionTable again;
        if (init(CLIENT_AUTH_INTERFACE_VERSION, &again, logs[(i + 1) % 2], &text, &length) !=
            PLUGIN_OK) {
            ++failures;
        }
        sched_yield();
    }
    for (Worker &worker : workers) {
        pthread_join(worker.thread, nullptr);
        failures += worker.failures;
    }
    dlclose(library);
    printf("%d threads x %d failing calls beside %d entry-point calls: %d wrong\n", kWorkers,
           kCallsPerWorker, kEntryPointCalls, failures);
    if (hostRace) {
        printf("%d lines counted without a lock\n", g_linesOfAllThreads);
    }
    return failures == 0 ? 0 : 1;
}
