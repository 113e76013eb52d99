// SPDX-License-Identifier: Apache-2.0
// plugin_loader.cpp - the host side of the handshake with the plug-in.
#include "plugin_loader.h"

#include <stddef.h>

#include "dynamic_library.h"

namespace qelvux::host {

std::string defaultPluginPath() {
    // Not a bare name, which the loader would look for elsewhere.
    std::string folder = executableDirectory();
    return folder.empty() ? folder : folder + pluginFileName();
}

bool openPlugin(const std::string &path, Plugin *plugin, std::string *error) {
    *plugin = Plugin{};
    void *library = openLibrary(path, error);
    if (library == nullptr) {
        return false;
    }
    auto init = reinterpret_cast<kvrsecClientAuthPluginInitFn>(
        librarySymbol(library, CLIENT_AUTH_ENTRY_POINT_NAME));
    if (init == nullptr) {
        *error = path + ": no entry point " CLIENT_AUTH_ENTRY_POINT_NAME;
        closeLibrary(library);
        return false;
    }
    plugin->library = library;
    plugin->init = init;
    return true;
}

int32_t callEntryPoint(const Plugin &plugin, ClientAuthFunctionTable *table, HostLogFunction log,
                       ErrorText *error) {
    return plugin.init(CLIENT_AUTH_INTERFACE_VERSION, table, log, &error->text, &error->length);
}

bool loadPlugin(const std::string &path, HostLogFunction log, Plugin *plugin, std::string *error) {
    Plugin loaded;
    if (!openPlugin(path, &loaded, error)) {
        *plugin = Plugin{};
        return false;
    }
    ErrorText text;
    int32_t result = callEntryPoint(loaded, &loaded.ops, log, &text);
    if (result != PLUGIN_OK) {
        *error = path + ": " CLIENT_AUTH_ENTRY_POINT_NAME " refused interface version " +
                 std::to_string(CLIENT_AUTH_INTERFACE_VERSION) + " with " + std::to_string(result);
        unloadPlugin(&loaded);
        *plugin = Plugin{};
        return false;
    }
    *plugin = loaded;
    return true;
}

// Gives the name of the first empty slot in row order, or null when all are filled. The names are
// string literals, so the returned pointer outlives the local array. A new operation in the table
// needs a row here, or the static_assert stops the build.
const char *emptyOperationSlot(const ClientAuthFunctionTable &ops) {
    struct Slot {
        const char *name;
        bool filled;
    };
    const Slot slots[] = {
        {"QueryDefaultLogin", ops.QueryDefaultLogin != nullptr},
        {"GenerateInitialCredential", ops.GenerateInitialCredential != nullptr},
        {"ProcessServerPrincipalName", ops.ProcessServerPrincipalName != nullptr},
        {"ReleaseToken", ops.ReleaseToken != nullptr},
        {"ReleaseErrorText", ops.ReleaseErrorText != nullptr},
        {"FreeInitInfo", ops.FreeInitInfo != nullptr},
        {"TerminatePlugin", ops.TerminatePlugin != nullptr},
        {"gss_init_sec_context", ops.gss_init_sec_context != nullptr},
        {"gss_delete_sec_context", ops.gss_delete_sec_context != nullptr},
        {"gss_display_status", ops.gss_display_status != nullptr},
        {"gss_release_buffer", ops.gss_release_buffer != nullptr},
        {"gss_release_cred", ops.gss_release_cred != nullptr},
        {"gss_release_name", ops.gss_release_name != nullptr},
        {"GenerateInitialCredAccessToken", ops.GenerateInitialCredAccessToken != nullptr},
        {"GenerateInitialCredApiKey", ops.GenerateInitialCredApiKey != nullptr},
    };
    // Every function pointer of the table, from the first slot on, has its row.
    static_assert(
        sizeof slots / sizeof slots[0] == (sizeof(ClientAuthFunctionTable) -
                                           offsetof(ClientAuthFunctionTable, QueryDefaultLogin)) /
                                              sizeof(void *),
        "one row per operation slot");
    for (const Slot &slot : slots) {
        if (!slot.filled) {
            return slot.name;
        }
    }
    return nullptr;
}

// The address is good only while the library stays loaded, so it must not be used after
// unloadPlugin.
void *pluginSymbol(const Plugin &plugin, const char *name) {
    return librarySymbol(plugin.library, name);
}

// Resetting the whole struct also drops the operation pointers, which would otherwise lead into
// code no longer mapped. A Plugin whose library is null can be passed too, since closeLibrary
// skips null.
void unloadPlugin(Plugin *plugin) {
    closeLibrary(plugin->library);
    *plugin = Plugin{};
}

// Arguments the host has no value for go in as null or 0. The lengths are passed on untested, so
// limits and negative values are the plug-in's to judge, and its code comes back unchanged. handle
// and the two fields of error are handed over by address, so the plug-in writes straight into the
// caller's variables.
int32_t generateCredential(const Plugin &plugin, const char *userid, int32_t useridLen,
                           const char *password, int32_t passwordLen, gss_cred_id_t *handle,
                           ErrorText *error) {
    return plugin.ops.GenerateInitialCredential(userid, useridLen, nullptr, 0, 0, password,
                                                passwordLen, nullptr, 0, nullptr, nullptr, handle,
                                                nullptr, &error->text, &error->length);
}

int32_t generateAccessTokenCredential(const Plugin &plugin, const char *token, int32_t tokenLen,
                                      gss_cred_id_t *handle, ErrorText *error) {
    return plugin.ops.GenerateInitialCredAccessToken(token, tokenLen, nullptr, 0, nullptr, 0, 0,
                                                     handle, nullptr, &error->text, &error->length);
}

// Takes the same argument list as the access token call; only the slot differs, and with it the
// kind of credential requested.
int32_t generateApiKeyCredential(const Plugin &plugin, const char *key, int32_t keyLen,
                                 gss_cred_id_t *handle, ErrorText *error) {
    return plugin.ops.GenerateInitialCredApiKey(key, keyLen, nullptr, 0, nullptr, 0, 0, handle,
                                                nullptr, &error->text, &error->length);
}

// The error is passed as the addresses of its fields, so it must not be null here or in the
// credential wrappers.
int32_t processServerPrincipalName(const Plugin &plugin, const char *name, int32_t nameLen,
                                   gss_name_t *handle, ErrorText *error) {
    return plugin.ops.ProcessServerPrincipalName(name, nameLen, handle, &error->text,
                                                 &error->length);
}

// Asks for the default mechanism and, with 0, the default lifetime, without channel bindings; the
// mechanism, flags and lifetime actually granted are not requested. context goes by address
// because GSS-API establishes a context over repeated calls: the first fills in the handle, and
// later ones must be given the same variable.
OM_uint32 initSecContext(const Plugin &plugin, OM_uint32 *minor, gss_cred_id_t credential,
                         gss_ctx_id_t *context, gss_name_t target, OM_uint32 reqFlags,
                         gss_buffer_t inputToken, gss_buffer_t outputToken) {
    return plugin.ops.gss_init_sec_context(minor, credential, context, target, GSS_C_NO_OID,
                                           reqFlags, 0, GSS_C_NO_CHANNEL_BINDINGS, inputToken,
                                           nullptr, outputToken, nullptr, nullptr);
}

}  // namespace qelvux::host
