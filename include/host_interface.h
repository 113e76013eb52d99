/* SPDX-License-Identifier: Apache-2.0 */
/*
 * host_interface.h - what the database client (the host) and the QELVUXauth plug-in share.
 *
 * Conventions:
 *  1. The host calls kvrsecClientAuthPluginInit first, once per load or again later; it reaches
 *     every other operation through the ClientAuthFunctionTable that call fills.
 *  2. Handles (credential, name, context) are heap records of the plug-in. The host owns each one
 *     from the moment an operation stores it until it hands it to the matching release operation:
 *     gss_release_cred, gss_release_name, gss_delete_sec_context. Buffers the plug-in fills (the
 *     token, a status text) go back through gss_release_buffer.
 *  3. Error texts are constants of the library: never freed, valid while the library is loaded.
 *     The error-text pair is (const char **text, int32_t *length); the length excludes the
 *     terminating zero. Status-text buffers of gss_display_status count the terminating zero.
 *  4. Only these out-parameters are tested for null: actual_mech_type, ret_flags, time_rec, the
 *     output_token of gss_delete_sec_context, and initInfo. Every other out-parameter is written
 *     without a test; the host supplies it.
 *  5. minor_status is written only by failures that carry a minor status, never on success.
 *  6. Host byte strings come as a pointer and a signed 32-bit length; they are copied exactly,
 *     never interpreted, and need no terminating zero.
 *
 * The header is C as well as C++, so a host written in C can include it.
 */
#ifndef QELVUX_HOST_INTERFACE_H
#define QELVUX_HOST_INTERFACE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- plug-in return codes of the host-specific operations ---- */
#define PLUGIN_OK 0
#define PLUGIN_ERR_NULL_HANDLE (-1)
#define PLUGIN_ERR_USERID (-2)
#define PLUGIN_ERR_PASSWORD (-10)
#define PLUGIN_ERR_UNSUPPORTED (-12)
#define PLUGIN_ERR_NO_MEMORY (-13)
#define PLUGIN_ERR_PRINCIPAL (-23)
#define PLUGIN_ERR_VERSION (-26)
#define PLUGIN_ERR_INIT_INFO (-30)

/* The lowest interface version the plug-in accepts, and the table version it stores. */
#define CLIENT_AUTH_INTERFACE_VERSION 2
#define CLIENT_AUTH_TABLE_VERSION 2
#define CLIENT_AUTH_PLUGIN_KIND 1

/* The longest byte strings the credential operations accept; a longer one is refused. */
#define CLIENT_AUTH_MAX_USERID_LENGTH 1064
#define CLIENT_AUTH_MAX_PASSWORD_LENGTH 1064
#define CLIENT_AUTH_MAX_TOKEN_LENGTH 8192 /* an access token or an API key */

/* ---- credential kinds; the value travels in the authentication token ---- */
#define CRED_KIND_USERID_PASSWORD 0
#define CRED_KIND_API_KEY 1
#define CRED_KIND_ACCESS_TOKEN 2

/* ---- GSS-API types (RFC 2744 shapes, fixed widths for a 64-bit host) ---- */
typedef uint32_t OM_uint32;

typedef struct gss_buffer_desc_struct {
    uint64_t length;
    void *value;
} gss_buffer_desc, *gss_buffer_t;

typedef struct gss_OID_desc_struct {
    OM_uint32 length;
    void *elements;
} gss_OID_desc, *gss_OID;

/* Opaque to the host. */
typedef struct CredentialRecord *gss_cred_id_t;
typedef struct PrincipalNameRecord *gss_name_t;
typedef struct ContextRecord *gss_ctx_id_t;
typedef struct gss_channel_bindings_struct *gss_channel_bindings_t;

#define GSS_C_NO_CREDENTIAL ((gss_cred_id_t)0)
#define GSS_C_NO_NAME ((gss_name_t)0)
#define GSS_C_NO_CONTEXT ((gss_ctx_id_t)0)
#define GSS_C_NO_BUFFER ((gss_buffer_t)0)
#define GSS_C_NO_OID ((gss_OID)0)
#define GSS_C_NO_CHANNEL_BINDINGS ((gss_channel_bindings_t)0)

#define GSS_C_MUTUAL_FLAG 2u
#define GSS_C_GSS_CODE 1
#define GSS_C_MECH_CODE 2

/* ---- GSS-API major statuses (RFC 2744 values) ---- */
#define GSS_S_COMPLETE 0u
#define GSS_S_CONTINUE_NEEDED 1u
#define GSS_S_BAD_MECH 0x10000u
#define GSS_S_BAD_NAME 0x20000u
#define GSS_S_BAD_STATUS 0x50000u
#define GSS_S_NO_CRED 0x70000u
#define GSS_S_NO_CONTEXT 0x80000u
#define GSS_S_FAILURE 0xD0000u
/* Calling error: an out-parameter the call must write is null. */
#define GSS_S_CALL_INACCESSIBLE_WRITE 0x2000000u

/* ---- minor statuses: indexes of the plug-in's minor-status texts ---- */
#define MINOR_SUCCESS 0u
#define MINOR_AUTH_FAILED 1u
#define MINOR_UNEXPECTED_TOKEN 2u
#define MINOR_MUTUAL_AUTH_FAILED 3u
#define MINOR_ILLEGAL_CALL 4u
#define MINOR_NO_MEMORY 5u
#define MINOR_USER_FILE_ERROR 6u
#define MINOR_NO_CREDENTIALS 7u
#define MINOR_NO_DESCRIPTION 8u

/* The host's logging callback: level, one line of text, its length without the zero. The result
 * is ignored. Only a failing gss_init_sec_context logs, one line at level 2. */
typedef int32_t (*HostLogFunction)(int32_t level, const char *line, int32_t length);

/* ---- the fifteen operations, in table order ---- */

/* Always PLUGIN_ERR_USERID: there is no default login. Reads and writes none of its arguments. */
typedef int32_t (*QueryDefaultLoginFn)(char *userid, int32_t *useridLen, const char **errorText,
                                       int32_t *errorTextLen);

/* Makes a credential handle from a user ID and a password (each at most 1064 bytes). The
 * namespace arguments and newPassword are ignored; only newPasswordLen <= 0 is accepted. */
typedef int32_t (*GenerateInitialCredentialFn)(
    const char *userid, int32_t useridLen, const char *usernamespace, int32_t usernamespaceLen,
    int32_t usernamespaceType, const char *password, int32_t passwordLen, const char *newPassword,
    int32_t newPasswordLen, const void *connectionDetails, const void *reserved,
    gss_cred_id_t *pGSSCredHandle, void **initInfo, const char **errorText, int32_t *errorTextLen);

/* Makes a name handle from the server's principal name. Release with gss_release_name. */
typedef int32_t (*ProcessServerPrincipalNameFn)(const char *name, int32_t nameLen,
                                                gss_name_t *pGSSName, const char **errorText,
                                                int32_t *errorTextLen);

/* Clears the error-text pair; the token argument is not read. */
typedef int32_t (*ReleaseTokenFn)(void *token, const char **errorText, int32_t *errorTextLen);

/* Does nothing: error texts are constants. */
typedef int32_t (*ReleaseErrorTextFn)(const char *errorText);

/* Accepts only a null initInfo (the plug-in never hands one out). */
typedef int32_t (*FreeInitInfoFn)(void *initInfo, const char **errorText, int32_t *errorTextLen);

/* Clears the error-text pair. Tears nothing down: live handles stay valid. */
typedef int32_t (*TerminatePluginFn)(const char **errorText, int32_t *errorTextLen);

/* Establishes a context and packs the credential into the authentication token (output_token).
 * One call, or two when req_flags holds GSS_C_MUTUAL_FLAG. */
typedef OM_uint32 (*gss_init_sec_context_fn)(
    OM_uint32 *minor_status, gss_cred_id_t initiator_cred_handle, gss_ctx_id_t *context_handle,
    gss_name_t target_name, gss_OID mech_type, OM_uint32 req_flags, OM_uint32 time_req,
    gss_channel_bindings_t input_chan_bindings, gss_buffer_t input_token, gss_OID *actual_mech_type,
    gss_buffer_t output_token, OM_uint32 *ret_flags, OM_uint32 *time_rec);

typedef OM_uint32 (*gss_delete_sec_context_fn)(OM_uint32 *minor_status,
                                               gss_ctx_id_t *context_handle,
                                               gss_buffer_t output_token);

/* Describes a status as text in a new buffer whose length counts the terminating zero. */
typedef OM_uint32 (*gss_display_status_fn)(OM_uint32 *minor_status, OM_uint32 status_value,
                                           int32_t status_type, gss_OID mech_type,
                                           OM_uint32 *message_context, gss_buffer_t status_string);

typedef OM_uint32 (*gss_release_buffer_fn)(OM_uint32 *minor_status, gss_buffer_t buffer);

typedef OM_uint32 (*gss_release_cred_fn)(OM_uint32 *minor_status, gss_cred_id_t *cred_handle);

typedef OM_uint32 (*gss_release_name_fn)(OM_uint32 *minor_status, gss_name_t *name);

/* Makes a credential handle from an access token (or, below, an API key) of at most 8192 bytes.
 * Arguments 3 to 7 are ignored. */
typedef int32_t (*GenerateInitialCredTokenFn)(const char *token, int32_t tokenLen,
                                              const char *userid, int32_t useridLen,
                                              const char *usernamespace, int32_t usernamespaceLen,
                                              int32_t usernamespaceType,
                                              gss_cred_id_t *pGSSCredHandle, void **initInfo,
                                              const char **errorText, int32_t *errorTextLen);

/* The host's table. The plug-in writes these seventeen fields and reads none of them. */
typedef struct ClientAuthFunctionTable {
    int32_t tableVersion;
    int32_t pluginKind;
    QueryDefaultLoginFn QueryDefaultLogin;
    GenerateInitialCredentialFn GenerateInitialCredential;
    ProcessServerPrincipalNameFn ProcessServerPrincipalName;
    ReleaseTokenFn ReleaseToken;
    ReleaseErrorTextFn ReleaseErrorText;
    FreeInitInfoFn FreeInitInfo;
    TerminatePluginFn TerminatePlugin;
    gss_init_sec_context_fn gss_init_sec_context;
    gss_delete_sec_context_fn gss_delete_sec_context;
    gss_display_status_fn gss_display_status;
    gss_release_buffer_fn gss_release_buffer;
    gss_release_cred_fn gss_release_cred;
    gss_release_name_fn gss_release_name;
    GenerateInitialCredTokenFn GenerateInitialCredAccessToken;
    GenerateInitialCredTokenFn GenerateInitialCredApiKey;
} ClientAuthFunctionTable;

/* The entry point, looked up by this name. Versions below 2 get PLUGIN_ERR_VERSION and change
 * nothing; the error-text pair always comes back null and 0. */
typedef int32_t (*kvrsecClientAuthPluginInitFn)(int32_t interfaceVersion,
                                                ClientAuthFunctionTable *table,
                                                HostLogFunction logFunction, const char **errorText,
                                                int32_t *errorTextLen);

#define CLIENT_AUTH_ENTRY_POINT_NAME "kvrsecClientAuthPluginInit"
#define CLIENT_AUTH_MARKER_NAME "sqlzThisIsAKVRLibrary"

/* ---- layout the host relies on ---- */
#if defined(__cplusplus)
#define QELVUX_STATIC_ASSERT static_assert
#else
#define QELVUX_STATIC_ASSERT _Static_assert
#endif
QELVUX_STATIC_ASSERT(sizeof(void *) == 8, "the plug-in interface is 64-bit only");
QELVUX_STATIC_ASSERT(sizeof(gss_buffer_desc) == 16, "gss_buffer_desc: 64-bit length, pointer");
QELVUX_STATIC_ASSERT(offsetof(gss_buffer_desc, length) == 0, "length comes first");
QELVUX_STATIC_ASSERT(offsetof(gss_buffer_desc, value) == 8, "value follows the length");
QELVUX_STATIC_ASSERT(offsetof(ClientAuthFunctionTable, tableVersion) == 0, "table layout");
QELVUX_STATIC_ASSERT(offsetof(ClientAuthFunctionTable, pluginKind) == 4, "table layout");
QELVUX_STATIC_ASSERT(offsetof(ClientAuthFunctionTable, QueryDefaultLogin) == 8, "slot 1");
QELVUX_STATIC_ASSERT(offsetof(ClientAuthFunctionTable, TerminatePlugin) == 8 + 6 * 8, "slot 7");
QELVUX_STATIC_ASSERT(offsetof(ClientAuthFunctionTable, gss_init_sec_context) == 8 + 7 * 8,
                     "slot 8");
QELVUX_STATIC_ASSERT(offsetof(ClientAuthFunctionTable, GenerateInitialCredApiKey) == 8 + 14 * 8,
                     "slot 15");
QELVUX_STATIC_ASSERT(sizeof(ClientAuthFunctionTable) == 8 + 15 * 8,
                     "two 32-bit fields, then fifteen pointers");
#undef QELVUX_STATIC_ASSERT

#ifdef __cplusplus
}
#endif

#endif /* QELVUX_HOST_INTERFACE_H */
