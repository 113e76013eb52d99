// SPDX-License-Identifier: Apache-2.0
// entry.cpp - the exported entry point, the operation table, the trivial operations and the
// export marker.
#include "host_interface.h"

#include "credentials.h"
#include "display_status.h"
#include "plugin_export.h"
#include "principal_names.h"
#include "security_context.h"
#include "status_codes.h"

using namespace qelvux::plugin;

namespace {

// No default login to offer; nothing is read or written.
int32_t QueryDefaultLogin(char *, int32_t *, const char **, int32_t *) {
    return PLUGIN_ERR_USERID;
}

int32_t ReleaseToken(void *, const char **errorText, int32_t *errorTextLen) {
    clearErrorText(errorText, errorTextLen);
    return PLUGIN_OK;
}

// Error texts are constants; there is nothing to free.
int32_t ReleaseErrorText(const char *) {
    return PLUGIN_OK;
}

// The plug-in never hands out an init info, so only null comes back legitimately.
// cppcheck-suppress constParameter ; the host's FreeInitInfoFn type fixes the signature
int32_t FreeInitInfo(void *initInfo, const char **errorText, int32_t *errorTextLen) {
    clearErrorText(errorText, errorTextLen);
    if (initInfo == nullptr) {
        return PLUGIN_OK;
    }
    setErrorText(errorText, errorTextLen, &kErrorTexts[kInitInfoNotNull]);
    return PLUGIN_ERR_INIT_INFO;
}

// Tears nothing down: handles the host still holds stay valid.
int32_t TerminatePlugin(const char **errorText, int32_t *errorTextLen) {
    clearErrorText(errorText, errorTextLen);
    return PLUGIN_OK;
}

void fillTable(ClientAuthFunctionTable *table) {
    table->tableVersion = CLIENT_AUTH_TABLE_VERSION;
    table->pluginKind = CLIENT_AUTH_PLUGIN_KIND;
    table->QueryDefaultLogin = QueryDefaultLogin;
    table->GenerateInitialCredential = GenerateInitialCredential;
    table->ProcessServerPrincipalName = ProcessServerPrincipalName;
    table->ReleaseToken = ReleaseToken;
    table->ReleaseErrorText = ReleaseErrorText;
    table->FreeInitInfo = FreeInitInfo;
    table->TerminatePlugin = TerminatePlugin;
    table->gss_init_sec_context = kvrvux_gss_init_sec_context;
    table->gss_delete_sec_context = kvrvux_gss_delete_sec_context;
    table->gss_display_status = kvrvux_gss_display_status;
    table->gss_release_buffer = kvrvux_gss_release_buffer;
    table->gss_release_cred = kvrvux_gss_release_cred;
    table->gss_release_name = kvrvux_gss_release_name;
    table->GenerateInitialCredAccessToken = GenerateInitialCredAccessToken;
    table->GenerateInitialCredApiKey = GenerateInitialCredApiKey;
}

}  // namespace

extern "C" {

// Marks the module as one of the host family's libraries; nothing reads it.
QELVUX_EXPORT int32_t sqlzThisIsAKVRLibrary = 0;

QELVUX_EXPORT int32_t kvrsecClientAuthPluginInit(int32_t interfaceVersion,
                                                 ClientAuthFunctionTable *table,
                                                 HostLogFunction logFunction,
                                                 const char **errorText, int32_t *errorTextLen) {
    clearErrorText(errorText, errorTextLen);
    if (interfaceVersion < CLIENT_AUTH_INTERFACE_VERSION) {
        return PLUGIN_ERR_VERSION;
    }
    // Without a table the host cannot call anything; keep nothing of this call.
    if (table == nullptr) {
        return PLUGIN_ERR_NULL_HANDLE;
    }
    fillTable(table);
    storeLogFunction(logFunction);
    return PLUGIN_OK;
}

}  // extern "C"
