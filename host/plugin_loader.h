// SPDX-License-Identifier: Apache-2.0
// plugin_loader.h - loads the plug-in the way the database client does (by path, entry point
// looked up by name, interface version handshake) and gives typed access to its fifteen operations.
#ifndef QELVUX_HOST_PLUGIN_LOADER_H
#define QELVUX_HOST_PLUGIN_LOADER_H

#include <stdint.h>

#include <string>

#include "host_interface.h"

namespace qelvux::host {

struct Plugin {
    void *library = nullptr;
    kvrsecClientAuthPluginInitFn init = nullptr;
    ClientAuthFunctionTable ops{};
};

// The error-text pair an operation hands back.
struct ErrorText {
    const char *text = nullptr;
    int32_t length = 0;
};

// The library built beside the running executable; empty when its folder is unknown.
std::string defaultPluginPath();

// Opens the library at path and finds kvrsecClientAuthPluginInit, without calling it. False with
// a message when either fails; nothing stays loaded then and *plugin is left empty.
bool openPlugin(const std::string &path, Plugin *plugin, std::string *error);

// Calls the entry point of an opened plug-in with CLIENT_AUTH_INTERFACE_VERSION, table and log.
int32_t callEntryPoint(const Plugin &plugin, ClientAuthFunctionTable *table, HostLogFunction log,
                       ErrorText *error);

// openPlugin, then callEntryPoint into plugin->ops. False with a message, which names the
// version offered and the code, when any step fails; nothing stays loaded then.
bool loadPlugin(const std::string &path, HostLogFunction log, Plugin *plugin, std::string *error);

// The name of the first operation slot the table leaves empty, or null when all are filled: a
// host cannot call through an empty slot.
const char *emptyOperationSlot(const ClientAuthFunctionTable &ops);

// Looks up any export of the loaded module by name.
void *pluginSymbol(const Plugin &plugin, const char *name);

void unloadPlugin(Plugin *plugin);

// ---- the operations with the arguments the plug-in ignores filled in ----

int32_t generateCredential(const Plugin &plugin, const char *userid, int32_t useridLen,
                           const char *password, int32_t passwordLen, gss_cred_id_t *handle,
                           ErrorText *error);

int32_t generateAccessTokenCredential(const Plugin &plugin, const char *token, int32_t tokenLen,
                                      gss_cred_id_t *handle, ErrorText *error);

int32_t generateApiKeyCredential(const Plugin &plugin, const char *key, int32_t keyLen,
                                 gss_cred_id_t *handle, ErrorText *error);

int32_t processServerPrincipalName(const Plugin &plugin, const char *name, int32_t nameLen,
                                   gss_name_t *handle, ErrorText *error);

// gss_init_sec_context with no mechanism, no channel bindings and no optional outputs.
OM_uint32 initSecContext(const Plugin &plugin, OM_uint32 *minor, gss_cred_id_t credential,
                         gss_ctx_id_t *context, gss_name_t target, OM_uint32 reqFlags,
                         gss_buffer_t inputToken, gss_buffer_t outputToken);

}  // namespace qelvux::host

#endif  // QELVUX_HOST_PLUGIN_LOADER_H
