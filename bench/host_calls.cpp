// SPDX-License-Identifier: Apache-2.0
// host_calls.cpp - the host side of a connection: every call goes through the table that
// kvrsecClientAuthPluginInit filled.
#include "host_calls.h"

#include <thread>

#include "dynamic_library.h"
#include "plugin_loader.h"

namespace qelvux::bench {
namespace {

// Keeps the two loaded libraries and drives connections through the function table of whichever
// one the caller passes in. loadLibraries has to succeed before either table is used, and no call
// through a table may follow unloadLibraries. The single operations turn library status codes into
// a bool, and hostHandshake and hostToken chain them into a connection that releases what it made
// on failure as well. Handles, tokens and status words live in the caller's locals, so the two
// tables are the only state these functions share.
host::Plugin g_plugin;
host::Plugin g_interfaceFloor;

}  // namespace

bool loadLibraries(std::string *error) {
    // Neither library logs on success, and a benchmark that fails stops with an error anyway.
    if (!host::loadPlugin(host::defaultPluginPath(), nullptr, &g_plugin, error)) {
        return false;
    }
    if (!host::loadPlugin(host::executableDirectory() + QELVUX_INTERFACE_FLOOR_FILE, nullptr,
                          &g_interfaceFloor, error)) {
        // Both libraries or neither: main leaves without calling unloadLibraries when loading
        // fails, so the plug-in that did load has to be unloaded here.
        host::unloadPlugin(&g_plugin);
        return false;
    }
    return true;
}

void unloadLibraries() {
    host::unloadPlugin(&g_interfaceFloor);
    host::unloadPlugin(&g_plugin);
}

const ClientAuthFunctionTable &plugin() {
    return g_plugin.ops;
}

const ClientAuthFunctionTable &interfaceFloor() {
    return g_interfaceFloor.ops;
}

void becomeMultiThreaded() {
    // The join waits for the empty thread to end, so it does not compete with the first
    // measurement; it only has to have existed.
    std::thread([] {}).join();
}

bool hostMakeCredential(const ClientAuthFunctionTable &ops, const ConnectionInput &input,
                        gss_cred_id_t *credential) {
    const char *errorText = nullptr;
    int32_t errorTextLen = 0;
    // Starts as an error, so a kind that matches no case below is reported as refused.
    int32_t result = PLUGIN_ERR_UNSUPPORTED;
    switch (input.shape.kind) {
        case CredentialKind::kUseridPassword:
            result = ops.GenerateInitialCredential(
                input.userid.data(), input.shape.useridLen, nullptr, 0, 0, input.secret.data(),
                input.shape.secretLen, nullptr, 0, nullptr, nullptr, credential, nullptr,
                &errorText, &errorTextLen);
            break;
        case CredentialKind::kAccessToken:
            // The token kinds pass no user ID, yet their token has to carry one zero byte in its
            // place to match the floor's: "access_token/1024" makes 19 + 1024 + 1 = 1044 bytes.
            result = ops.GenerateInitialCredAccessToken(input.secret.data(), input.shape.secretLen,
                                                        nullptr, 0, nullptr, 0, 0, credential,
                                                        nullptr, &errorText, &errorTextLen);
            break;
        case CredentialKind::kApiKey:
            result = ops.GenerateInitialCredApiKey(input.secret.data(), input.shape.secretLen,
                                                   nullptr, 0, nullptr, 0, 0, credential, nullptr,
                                                   &errorText, &errorTextLen);
            break;
    }
    return result == PLUGIN_OK;
}

void hostReleaseCredential(const ClientAuthFunctionTable &ops, gss_cred_id_t *credential) {
    OM_uint32 minor = 0;
    ops.gss_release_cred(&minor, credential);
}

bool hostMakeName(const ClientAuthFunctionTable &ops, const ConnectionInput &input,
                  gss_name_t *name) {
    const char *errorText = nullptr;
    int32_t errorTextLen = 0;
    // The length is passed separately and leaves out the terminating zero: 10 for "QELVUXauth".
    return ops.ProcessServerPrincipalName(input.principal.data(),
                                          static_cast<int32_t>(input.principal.size()), name,
                                          &errorText, &errorTextLen) == PLUGIN_OK;
}

void hostReleaseName(const ClientAuthFunctionTable &ops, gss_name_t *name) {
    OM_uint32 minor = 0;
    ops.gss_release_name(&minor, name);
}

bool hostEstablish(const ClientAuthFunctionTable &ops, gss_cred_id_t credential, gss_name_t name,
                   gss_ctx_id_t *context, gss_buffer_desc *token, bool mutual) {
    OM_uint32 minor = 0;
    OM_uint32 flags = mutual ? GSS_C_MUTUAL_FLAG : 0;
    OM_uint32 major = ops.gss_init_sec_context(&minor, credential, context, name, GSS_C_NO_OID,
                                               flags, 0, GSS_C_NO_CHANNEL_BINDINGS, GSS_C_NO_BUFFER,
                                               nullptr, token, nullptr, nullptr);
    // Without mutual authentication the first call must finish the context; a request to continue
    // counts as a failure.
    if (!mutual) {
        return major == GSS_S_COMPLETE;
    }
    // The server's reply is handed over as a real host would; it is not examined.
    gss_buffer_desc reply{.length = 0, .value = nullptr};
    // With mutual authentication the first call must ask to continue, so completing at once is a
    // failure and the second call is not made. The second call gets the same context handle, which
    // is how the library finds the exchange it began.
    return major == GSS_S_CONTINUE_NEEDED &&
           ops.gss_init_sec_context(&minor, credential, context, name, GSS_C_NO_OID, flags, 0,
                                    GSS_C_NO_CHANNEL_BINDINGS, &reply, nullptr, token, nullptr,
                                    nullptr) == GSS_S_COMPLETE;
}

void hostReleaseContext(const ClientAuthFunctionTable &ops, gss_ctx_id_t *context,
                        gss_buffer_desc *token) {
    OM_uint32 minor = 0;
    ops.gss_release_buffer(&minor, token);
    // When the first gss_init_sec_context call fails, the handle may still be the GSS_C_NO_CONTEXT
    // it started as, and then there is nothing to delete.
    if (*context != GSS_C_NO_CONTEXT) {
        ops.gss_delete_sec_context(&minor, context, GSS_C_NO_BUFFER);
    }
}

bool hostDisplayStatus(const ClientAuthFunctionTable &ops, OM_uint32 minorStatus,
                       gss_buffer_desc *text) {
    OM_uint32 minor = 0;
    // Zero asks for the first message, and one call is made, so any further text is not fetched.
    // On success the caller hands the text back through hostReleaseBuffer.
    OM_uint32 messageContext = 0;
    return ops.gss_display_status(&minor, minorStatus, GSS_C_MECH_CODE, GSS_C_NO_OID,
                                  &messageContext, text) == GSS_S_COMPLETE;
}

void hostReleaseBuffer(const ClientAuthFunctionTable &ops, gss_buffer_desc *buffer) {
    OM_uint32 minor = 0;
    ops.gss_release_buffer(&minor, buffer);
}

bool hostHandshake(const ClientAuthFunctionTable &ops, const ConnectionInput &input) {
    gss_cred_id_t credential = GSS_C_NO_CREDENTIAL;
    gss_name_t name = GSS_C_NO_NAME;
    gss_ctx_id_t context = GSS_C_NO_CONTEXT;
    gss_buffer_desc token{.length = 0, .value = nullptr};
    if (!hostMakeCredential(ops, input, &credential)) {
        return false;
    }
    // From here on the credential exists, so failures are carried in ok instead of returning
    // early, and the release at the end is reached on every path.
    bool ok = hostMakeName(ops, input, &name);
    if (ok) {
        ok = hostEstablish(ops, credential, name, &context, &token, input.shape.mutual);
        // Runs even when hostEstablish failed, since a mutual exchange that breaks at its second
        // call can leave a context and a token from the first.
        hostReleaseContext(ops, &context, &token);
        hostReleaseName(ops, &name);
    }
    hostReleaseCredential(ops, &credential);
    return ok;
}

std::vector<unsigned char> hostToken(const ClientAuthFunctionTable &ops,
                                     const ConnectionInput &input) {
    std::vector<unsigned char> bytes;
    gss_cred_id_t credential = GSS_C_NO_CREDENTIAL;
    gss_name_t name = GSS_C_NO_NAME;
    gss_ctx_id_t context = GSS_C_NO_CONTEXT;
    gss_buffer_desc token{.length = 0, .value = nullptr};
    if (!hostMakeCredential(ops, input, &credential)) {
        return bytes;
    }
    if (hostMakeName(ops, input, &name)) {
        // Mutual is off whatever the case says, so the bytes are those of the first call and
        // compare directly with floorToken.
        if (hostEstablish(ops, credential, name, &context, &token, false)) {
            const auto *value = static_cast<const unsigned char *>(token.value);
            // Copied before hostReleaseContext gives the block back to the library that allocated
            // it.
            bytes.assign(value, value + token.length);
        }
        hostReleaseContext(ops, &context, &token);
        hostReleaseName(ops, &name);
    }
    hostReleaseCredential(ops, &credential);
    return bytes;
}

}  // namespace qelvux::bench
