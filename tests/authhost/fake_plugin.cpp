// SPDX-License-Identifier: Apache-2.0
// fake_plugin.cpp - stand-ins for broken plug-in libraries, one per FAKE_PLUGIN_KIND: 0 has no
// entry point, 1 has one that refuses interface version 2, 2 answers PLUGIN_OK but fills no slot.
#include "host_interface.h"

#if defined(_WIN32)
#define FAKE_EXPORT extern "C" __declspec(dllexport)
#else
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

#if FAKE_PLUGIN_KIND == 0

FAKE_EXPORT int notTheEntryPoint(void) {
    return 0;
}

#else

extern "C" {
// The mark a host looks for.
__attribute__((visibility("default"))) int sqlzThisIsAKVRLibrary = 0;
}

FAKE_EXPORT int32_t kvrsecClientAuthPluginInit(int32_t, ClientAuthFunctionTable *table,
                                               HostLogFunction, const char **errorText,
                                               int32_t *errorTextLen) {
    *errorText = nullptr;
    *errorTextLen = 0;
#if FAKE_PLUGIN_KIND == 1
    (void)table;
    return PLUGIN_ERR_VERSION;
#else
    table->tableVersion = CLIENT_AUTH_TABLE_VERSION;
    table->pluginKind = CLIENT_AUTH_PLUGIN_KIND;
    return PLUGIN_OK;
#endif
}

#endif
