// SPDX-License-Identifier: Apache-2.0
// interface_floor.cpp - a stand-in plug-in for the benchmarks only: the same table and
// signatures as the real one, each operation doing only the memory work of floor_ops.h. Driven
// by the same host code, it shows what calling through the interface costs by itself.
#include "floor_ops.h"

using namespace qelvux::bench;

namespace {

// Fills the host's function table with entry points that accept the full argument lists but pass
// only handles, lengths and buffers on to floor_ops, then report success. Control enters through
// kvrsecClientAuthPluginInit, and the host reaches the other functions through the pointers it
// stores. A credential and a name have to exist before initSecContext can build a context from
// them. The functions here keep no state of their own: what lasts between calls hangs on the
// handles the caller holds, which the release functions clear.
int32_t makeUseridPassword(const char *userid, int32_t useridLen, const char *, int32_t, int32_t,
                           const char *password, int32_t passwordLen, const char *, int32_t,
                           const void *, const void *, gss_cred_id_t *pGSSCredHandle, void **,
                           const char **, int32_t *) {
    *pGSSCredHandle = floor_ops::makeCredential(CRED_KIND_USERID_PASSWORD, userid, useridLen,
                                                password, passwordLen);
    return PLUGIN_OK;
}

// The token takes the argument that makeUseridPassword uses for the password, and the userid is
// null. The unnamed parameters are ignored, so the void ** and error text outputs stay as the
// caller left them.
int32_t makeAccessToken(const char *token, int32_t tokenLen, const char *, int32_t, const char *,
                        int32_t, int32_t, gss_cred_id_t *pGSSCredHandle, void **, const char **,
                        int32_t *) {
    *pGSSCredHandle =
        floor_ops::makeCredential(CRED_KIND_ACCESS_TOKEN, nullptr, 1, token, tokenLen);
    return PLUGIN_OK;
}

int32_t makeApiKey(const char *token, int32_t tokenLen, const char *, int32_t, const char *,
                   int32_t, int32_t, gss_cred_id_t *pGSSCredHandle, void **, const char **,
                   int32_t *) {
    *pGSSCredHandle = floor_ops::makeCredential(CRED_KIND_API_KEY, nullptr, 1, token, tokenLen);
    return PLUGIN_OK;
}

int32_t makeName(const char *name, int32_t nameLen, gss_name_t *pGSSName, const char **,
                 int32_t *) {
    *pGSSName = floor_ops::makeName(name, nameLen);
    return PLUGIN_OK;
}

// The one decision a connection cannot do without: a first call or the second of a mutual
// exchange.
OM_uint32 initSecContext(OM_uint32 *, gss_cred_id_t credential, gss_ctx_id_t *context,
                         gss_name_t name, gss_OID, OM_uint32 reqFlags, OM_uint32,
                         gss_channel_bindings_t, gss_buffer_t, gss_OID *, gss_buffer_t token,
                         OM_uint32 *, OM_uint32 *) {
    // The handle itself tells the two calls apart, so the caller must set it to null before the
    // first. The second call ends here and leaves the token buffer untouched.
    if (*context != nullptr) {
        return GSS_S_COMPLETE;
    }
    *context = floor_ops::establish(*credential, *name, token);
    return (reqFlags & GSS_C_MUTUAL_FLAG) != 0 ? GSS_S_CONTINUE_NEEDED : GSS_S_COMPLETE;
}

OM_uint32 deleteContext(OM_uint32 *, gss_ctx_id_t *context, gss_buffer_t) {
    floor_ops::deleteContext(*context);
    *context = nullptr;
    return GSS_S_COMPLETE;
}

OM_uint32 releaseBuffer(OM_uint32 *, gss_buffer_t buffer) {
    floor_ops::releaseBuffer(buffer);
    return GSS_S_COMPLETE;
}

OM_uint32 releaseCredential(OM_uint32 *, gss_cred_id_t *credential) {
    floor_ops::releaseCredential(*credential);
    *credential = nullptr;
    return GSS_S_COMPLETE;
}

OM_uint32 releaseName(OM_uint32 *, gss_name_t *name) {
    floor_ops::releaseName(*name);
    *name = nullptr;
    return GSS_S_COMPLETE;
}

}  // namespace

// Clearing the whole table first leaves an entry that is not assigned below null, so the host must
// not call through it. C linkage and default visibility keep the symbol findable by its plain
// name.
extern "C" __attribute__((visibility("default"))) int32_t kvrsecClientAuthPluginInit(
    int32_t, ClientAuthFunctionTable *table, HostLogFunction, const char **errorText,
    int32_t *errorTextLen) {
    *table = ClientAuthFunctionTable{};
    table->tableVersion = CLIENT_AUTH_TABLE_VERSION;
    table->pluginKind = CLIENT_AUTH_PLUGIN_KIND;
    table->GenerateInitialCredential = makeUseridPassword;
    table->ProcessServerPrincipalName = makeName;
    table->gss_init_sec_context = initSecContext;
    table->gss_delete_sec_context = deleteContext;
    table->gss_release_buffer = releaseBuffer;
    table->gss_release_cred = releaseCredential;
    table->gss_release_name = releaseName;
    table->GenerateInitialCredAccessToken = makeAccessToken;
    table->GenerateInitialCredApiKey = makeApiKey;
    *errorText = nullptr;
    *errorTextLen = 0;
    return PLUGIN_OK;
}
