// SPDX-License-Identifier: Apache-2.0
// credentials.h - credential handles: a user ID and a secret (password, access token or API key).
#ifndef QELVUX_PLUGIN_CREDENTIALS_H
#define QELVUX_PLUGIN_CREDENTIALS_H

#include <stdint.h>

#include "host_interface.h"

// The record behind a gss_cred_id_t. Never changed after it is made, so several calls may read
// one handle at once.
struct CredentialRecord {
    int32_t kind;
    int32_t useridLen;
    char *userid;  // exactly useridLen bytes, no terminator
    int32_t secretLen;
    char *secret;  // exactly secretLen bytes; null when secretLen is 0
};

namespace qelvux::plugin {
inline constexpr int32_t kMaxUseridLength = 1064;
inline constexpr int32_t kMaxPasswordLength = 1064;
inline constexpr int32_t kMaxTokenLength = 8192;
// The limits hosts read in the shared header must be the ones enforced here.
static_assert(kMaxUseridLength == CLIENT_AUTH_MAX_USERID_LENGTH);
static_assert(kMaxPasswordLength == CLIENT_AUTH_MAX_PASSWORD_LENGTH);
static_assert(kMaxTokenLength == CLIENT_AUTH_MAX_TOKEN_LENGTH);
}  // namespace qelvux::plugin

extern "C" {

int32_t GenerateInitialCredential(const char *userid, int32_t useridLen, const char *usernamespace,
                                  int32_t usernamespaceLen, int32_t usernamespaceType,
                                  const char *password, int32_t passwordLen,
                                  const char *newPassword, int32_t newPasswordLen,
                                  const void *connectionDetails, const void *reserved,
                                  gss_cred_id_t *pGSSCredHandle, void **initInfo,
                                  const char **errorText, int32_t *errorTextLen);

int32_t GenerateInitialCredAccessToken(const char *token, int32_t tokenLen, const char *userid,
                                       int32_t useridLen, const char *usernamespace,
                                       int32_t usernamespaceLen, int32_t usernamespaceType,
                                       gss_cred_id_t *pGSSCredHandle, void **initInfo,
                                       const char **errorText, int32_t *errorTextLen);

int32_t GenerateInitialCredApiKey(const char *token, int32_t tokenLen, const char *userid,
                                  int32_t useridLen, const char *usernamespace,
                                  int32_t usernamespaceLen, int32_t usernamespaceType,
                                  gss_cred_id_t *pGSSCredHandle, void **initInfo,
                                  const char **errorText, int32_t *errorTextLen);

OM_uint32 kvrvux_gss_release_cred(OM_uint32 *minor_status, gss_cred_id_t *cred_handle);

}  // extern "C"

#endif  // QELVUX_PLUGIN_CREDENTIALS_H
