// SPDX-License-Identifier: Apache-2.0
// credentials.cpp - the three credential generators and gss_release_cred.
#include "credentials.h"

#include <stdlib.h>

#include "byte_copy.h"
#include "secure_wipe.h"
#include "status_codes.h"

namespace qelvux::plugin {
namespace {

struct Bytes {
    const char *data;
    int32_t length;
};

constexpr char kZeroByte[1] = {0};

// An empty or missing value travels as one zero byte, so the server always sees a field.
Bytes orZeroByte(const char *data, int32_t length) {
    if (data == nullptr || length == 0) {
        return Bytes{kZeroByte, 1};
    }
    return Bytes{data, length};
}

QELVUX_FORCE_INLINE char *copyOf(Bytes bytes) {
    char *block = static_cast<char *>(malloc(static_cast<size_t>(bytes.length)));
    if (block == nullptr) {
        return nullptr;
    }
    copyBytes(block, bytes.data, static_cast<size_t>(bytes.length));
    return block;
}

// Lengths are non-negative here. Writes *handle only on success; on failure nothing stays
// allocated. Inlined into each generator: a connection makes one credential, and the call and
// its register saves showed in its cost.
QELVUX_FORCE_INLINE bool makeRecord(int32_t kind, Bytes userid, Bytes secret,
                                    gss_cred_id_t *handle) {
    CredentialRecord *record = static_cast<CredentialRecord *>(malloc(sizeof(CredentialRecord)));
    if (record == nullptr) {
        return false;
    }
    *record = CredentialRecord{};
    record->kind = kind;
    record->useridLen = userid.length;
    record->userid = copyOf(userid);
    if (record->userid == nullptr) {
        free(record);
        return false;
    }
    record->secretLen = secret.length;
    if (secret.length > 0) {
        record->secret = copyOf(secret);
        if (record->secret == nullptr) {
            free(record->userid);
            free(record);
            return false;
        }
    }
    *handle = record;
    return true;
}

struct TokenOperationTexts {
    ErrorTextId nullHandle;
    ErrorTextId tooLong;
    ErrorTextId mallocFailed;
};

int32_t makeTokenCredential(int32_t kind, const TokenOperationTexts &texts, const char *token,
                            int32_t tokenLen, gss_cred_id_t *pGSSCredHandle, void **initInfo,
                            const char **errorText, int32_t *errorTextLen) {
    int32_t result = PLUGIN_OK;
    const Text *text = nullptr;
    if (pGSSCredHandle == nullptr) {
        result = PLUGIN_ERR_NULL_HANDLE;
        text = &kErrorTexts[texts.nullHandle];
    } else if (tokenLen > kMaxTokenLength) {
        result = PLUGIN_ERR_PASSWORD;
        text = &kErrorTexts[texts.tooLong];
    } else if (tokenLen < 0 || (token == nullptr && tokenLen > 0) ||
               !makeRecord(kind, Bytes{kZeroByte, 1}, Bytes{token, tokenLen}, pGSSCredHandle)) {
        // A null token with a positive length is as unusable as a negative length: refuse it
        // the same way instead of reading through the null pointer.
        result = PLUGIN_ERR_NO_MEMORY;
        text = &kErrorTexts[texts.mallocFailed];
    }
    if (initInfo != nullptr) {
        *initInfo = nullptr;
    }
    setErrorText(errorText, errorTextLen, text);
    return result;
}

}  // namespace
}  // namespace qelvux::plugin

using namespace qelvux::plugin;

extern "C" {

int32_t GenerateInitialCredential(const char *userid, int32_t useridLen, const char *, int32_t,
                                  int32_t, const char *password, int32_t passwordLen, const char *,
                                  int32_t newPasswordLen, const void *, const void *,
                                  gss_cred_id_t *pGSSCredHandle, void **initInfo,
                                  const char **errorText, int32_t *errorTextLen) {
    int32_t result = PLUGIN_OK;
    const Text *text = nullptr;
    if (newPasswordLen > 0) {
        result = PLUGIN_ERR_UNSUPPORTED;
    } else if (pGSSCredHandle == nullptr) {
        result = PLUGIN_ERR_NULL_HANDLE;
        text = &kErrorTexts[kCredNullHandle];
    } else if (useridLen > kMaxUseridLength) {
        result = PLUGIN_ERR_USERID;
        text = &kErrorTexts[kCredUseridTooLong];
    } else if (passwordLen > kMaxPasswordLength) {
        result = PLUGIN_ERR_PASSWORD;
        text = &kErrorTexts[kCredPasswordTooLong];
    } else {
        Bytes user = orZeroByte(userid, useridLen);
        Bytes secret = orZeroByte(password, passwordLen);
        // A negative length with a real pointer is never used as a size: it ends like a failed
        // allocation.
        if (user.length < 0 || secret.length < 0 ||
            !makeRecord(CRED_KIND_USERID_PASSWORD, user, secret, pGSSCredHandle)) {
            result = PLUGIN_ERR_NO_MEMORY;
            text = &kErrorTexts[kCredMallocFailed];
        }
    }
    if (initInfo != nullptr) {
        *initInfo = nullptr;
    }
    setErrorText(errorText, errorTextLen, text);
    return result;
}

int32_t GenerateInitialCredAccessToken(const char *token, int32_t tokenLen, const char *, int32_t,
                                       const char *, int32_t, int32_t,
                                       gss_cred_id_t *pGSSCredHandle, void **initInfo,
                                       const char **errorText, int32_t *errorTextLen) {
    static constexpr TokenOperationTexts kTexts = {kAccessTokenNullHandle, kAccessTokenTooLong,
                                                   kAccessTokenMallocFailed};
    return makeTokenCredential(CRED_KIND_ACCESS_TOKEN, kTexts, token, tokenLen, pGSSCredHandle,
                               initInfo, errorText, errorTextLen);
}

int32_t GenerateInitialCredApiKey(const char *token, int32_t tokenLen, const char *, int32_t,
                                  const char *, int32_t, int32_t, gss_cred_id_t *pGSSCredHandle,
                                  void **initInfo, const char **errorText, int32_t *errorTextLen) {
    static constexpr TokenOperationTexts kTexts = {kApiKeyNullHandle, kApiKeyTooLong,
                                                   kApiKeyMallocFailed};
    return makeTokenCredential(CRED_KIND_API_KEY, kTexts, token, tokenLen, pGSSCredHandle, initInfo,
                               errorText, errorTextLen);
}

OM_uint32 kvrvux_gss_release_cred(OM_uint32 *, gss_cred_id_t *cred_handle) {
    if (cred_handle == nullptr) {
        return GSS_S_NO_CRED;
    }
    CredentialRecord *record = *cred_handle;
    if (record == nullptr) {
        return GSS_S_COMPLETE;
    }
    free(record->userid);
    // A token of length 0 has no secret block: no call to make for it.
    if (record->secret != nullptr) {
        wipeAndFree(record->secret, static_cast<size_t>(record->secretLen));
    }
    free(record);
    *cred_handle = nullptr;
    return GSS_S_COMPLETE;
}

}  // extern "C"
