// SPDX-License-Identifier: Apache-2.0
// alloc_hooks.cpp - malloc, calloc, realloc and free for the test executable. The loaded plug-in
// resolves them here before the C library (on Windows, arm() points its C-runtime imports here),
// so the shipped library is the one under test and has no seam of its own. Real work is
// forwarded to the next definition (the C library, or a sanitizer's runtime).
#include "alloc_hooks.h"

#include <string.h>

#if defined(_WIN32)
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

#include "import_redirect_windows.h"
#else
#include <dlfcn.h>
#endif

#include <atomic>

namespace {

using MallocFn = void *(*)(size_t);
using CallocFn = void *(*)(size_t, size_t);
using ReallocFn = void *(*)(void *, size_t);
using FreeFn = void (*)(void *);

MallocFn g_realMalloc = nullptr;
CallocFn g_realCalloc = nullptr;
ReallocFn g_realRealloc = nullptr;
FreeFn g_realFree = nullptr;

// dlsym may allocate while the real functions are being looked up.
alignas(16) unsigned char g_bootstrap[8192];
size_t g_bootstrapUsed = 0;
std::atomic<bool> g_resolving{false};

bool inBootstrap(const void *p) {
    auto *byte = static_cast<const unsigned char *>(p);
    return byte >= g_bootstrap && byte < g_bootstrap + sizeof g_bootstrap;
}

void *bootstrapAlloc(size_t n) {
    size_t rounded = (n + 15) & ~static_cast<size_t>(15);
    if (g_bootstrapUsed + rounded > sizeof g_bootstrap) {
        return nullptr;
    }
    void *p = g_bootstrap + g_bootstrapUsed;
    g_bootstrapUsed += rounded;
    return p;
}

void resolve() {
    if (g_realFree != nullptr) {
        return;
    }
    g_resolving.store(true);
#if defined(_WIN32)
    HMODULE crt = GetModuleHandleW(L"msvcrt.dll");
    auto real = [crt](const char *name) {
        return reinterpret_cast<void *>(GetProcAddress(crt, name));
    };
#else
    auto real = [](const char *name) { return dlsym(RTLD_NEXT, name); };
#endif
    g_realMalloc = reinterpret_cast<MallocFn>(real("malloc"));
    g_realCalloc = reinterpret_cast<CallocFn>(real("calloc"));
    g_realRealloc = reinterpret_cast<ReallocFn>(real("realloc"));
    g_realFree = reinterpret_cast<FreeFn>(real("free"));
    g_resolving.store(false);
}

#if defined(_WIN32)
// A DLL binds its imports itself when it is loaded, so the plug-in's entries are rewritten; it
// imports no calloc or realloc today, and would be bound here if it did.
void bindPlugin() {
    HMODULE plugin = GetModuleHandleW(L"QELVUXAUTH64.dll");
    bool bound = plugin != nullptr;
    if (bound) {
        bound = qelvux::test::import_redirect::redirect(plugin, "msvcrt.dll", "malloc",
                                                        reinterpret_cast<void *>(&malloc)) &&
                qelvux::test::import_redirect::redirect(plugin, "msvcrt.dll", "free",
                                                        reinterpret_cast<void *>(&free));
        qelvux::test::import_redirect::redirect(plugin, "msvcrt.dll", "calloc",
                                                reinterpret_cast<void *>(&calloc));
        qelvux::test::import_redirect::redirect(plugin, "msvcrt.dll", "realloc",
                                                reinterpret_cast<void *>(&realloc));
    }
    if (!bound) {
        fputs("alloc_hooks: arm() needs QELVUXAUTH64.dll loaded, importing malloc and free\n",
              stderr);
        abort();
    }
}
#endif

// ---- the armed state ----
struct Tracked {
    const void *block;
    size_t size;
};
constexpr int kMaxTracked = 256;

std::atomic_flag g_lock = ATOMIC_FLAG_INIT;
std::atomic<bool> g_armed{false};
qelvux::test::alloc_hooks::Plan g_plan;
int g_count = 0;
int g_failed = 0;
Tracked g_tracked[kMaxTracked];
int g_trackedCount = 0;
std::atomic<int> g_trackedAny{0};
qelvux::test::alloc_hooks::FreeObserver g_observer = nullptr;
void *g_observerContext = nullptr;

struct Guard {
    Guard() {
        while (g_lock.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~Guard() {
        g_lock.clear(std::memory_order_release);
    }
};

// True when this allocation must fail.
bool countAllocation() {
    if (!g_armed.load(std::memory_order_acquire)) {
        return false;
    }
    Guard guard;
    ++g_count;
    bool fail = g_plan.failAt > 0 &&
                (g_count == g_plan.failAt || (g_plan.failAllAfter && g_count > g_plan.failAt));
    if (fail) {
        ++g_failed;
    }
    return fail;
}

void track(const void *block, size_t size) {
    if (block == nullptr || !g_armed.load(std::memory_order_acquire)) {
        return;
    }
    Guard guard;
    if (g_trackedCount < kMaxTracked) {
        g_tracked[g_trackedCount++] = Tracked{block, size};
        g_trackedAny.store(g_trackedCount, std::memory_order_release);
    }
}

// Removes the block from the table and shows it to the observer before it is released.
void untrack(const void *block) {
    if (block == nullptr || g_trackedAny.load(std::memory_order_acquire) == 0) {
        return;
    }
    size_t size = 0;
    bool found = false;
    qelvux::test::alloc_hooks::FreeObserver observer = nullptr;
    void *context = nullptr;
    {
        Guard guard;
        for (int i = 0; i < g_trackedCount; ++i) {
            if (g_tracked[i].block == block) {
                size = g_tracked[i].size;
                found = true;
                g_tracked[i] = g_tracked[--g_trackedCount];
                g_trackedAny.store(g_trackedCount, std::memory_order_release);
                break;
            }
        }
        observer = g_observer;
        context = g_observerContext;
    }
    // Outside the lock: the observer may allocate. The block is not yet released.
    if (found && observer != nullptr) {
        observer(block, size, context);
    }
}

}  // namespace

extern "C" {

void *malloc(size_t n) {
    if (g_resolving.load()) {
        return bootstrapAlloc(n);
    }
    resolve();
    if (countAllocation()) {
        return nullptr;
    }
    void *p = g_realMalloc(n);
    track(p, n);
    return p;
}

void *calloc(size_t count, size_t size) {
    if (g_resolving.load()) {
        void *p = bootstrapAlloc(count * size);
        if (p != nullptr) {
            memset(p, 0, count * size);
        }
        return p;
    }
    resolve();
    if (countAllocation()) {
        return nullptr;
    }
    void *p = g_realCalloc(count, size);
    track(p, count * size);
    return p;
}

void *realloc(void *old, size_t n) {
    resolve();
    if (countAllocation()) {
        return nullptr;
    }
    untrack(old);
    void *p = g_realRealloc(old, n);
    track(p, n);
    return p;
}

void free(void *p) {
    if (p == nullptr || inBootstrap(p)) {
        return;
    }
    resolve();
    untrack(p);
    g_realFree(p);
}

}  // extern "C"

namespace qelvux::test::alloc_hooks {

namespace {

void start(Plan plan, bool keepTracked) {
    resolve();
#if defined(_WIN32)
    bindPlugin();
#endif
    Guard guard;
    g_plan = plan;
    g_count = 0;
    g_failed = 0;
    if (!keepTracked) {
        g_trackedCount = 0;
        g_trackedAny.store(0, std::memory_order_release);
    }
    g_armed.store(true, std::memory_order_release);
}

}  // namespace

void arm(Plan plan) {
    start(plan, false);
}

void rearm(Plan plan) {
    start(plan, true);
}

void disarm() {
    g_armed.store(false, std::memory_order_release);
}

int allocationCount() {
    Guard guard;
    return g_count;
}

int failedCount() {
    Guard guard;
    return g_failed;
}

int liveTrackedBlocks() {
    Guard guard;
    return g_trackedCount;
}

size_t trackedSize(const void *block) {
    Guard guard;
    for (int i = 0; i < g_trackedCount; ++i) {
        if (g_tracked[i].block == block) {
            return g_tracked[i].size;
        }
    }
    return 0;
}

void setFreeObserver(FreeObserver observer, void *context) {
    Guard guard;
    g_observer = observer;
    g_observerContext = context;
}

void reset() {
    Guard guard;
    g_trackedCount = 0;
    g_trackedAny.store(0, std::memory_order_release);
}

void restore() {
    disarm();
    setFreeObserver(nullptr, nullptr);
    reset();
    Guard guard;
    g_plan = Plan{};
    g_count = 0;
    g_failed = 0;
}

}  // namespace qelvux::test::alloc_hooks
