// auth_token.cpp - packing a credential record into the authentication token.
#include "auth_token.h"

#include <string.h>

namespace qelvux {
namespace {

size_t byteCount(int32_t length) {
    return length > 0 ? static_cast<size_t>(length) : 0;
}

// Big-endian whatever the host's byte order: the server reads the words this way.
unsigned char *putWord(unsigned char *out, uint32_t word) {
    out[0] = static_cast<unsigned char>(word >> 24);
    out[1] = static_cast<unsigned char>(word >> 16);
    out[2] = static_cast<unsigned char>(word >> 8);
    out[3] = static_cast<unsigned char>(word);
    return out + 4;
}

}  // namespace

size_t authTokenSize(const CredentialRecord &credential) {
    return kAuthTokenOverhead + byteCount(credential.secretLen) + byteCount(credential.useridLen);
}

void writeAuthToken(const CredentialRecord &credential, unsigned char *out) {
    size_t secretBytes = byteCount(credential.secretLen);
    size_t useridBytes = byteCount(credential.useridLen);
    out = putWord(out, kAuthTokenVersion);
    out = putWord(out, static_cast<uint32_t>(credential.kind));
    out = putWord(out, static_cast<uint32_t>(credential.secretLen));
    out = putWord(out, static_cast<uint32_t>(credential.useridLen));
    if (secretBytes > 0) {
        memcpy(out, credential.secret, secretBytes);
        out += secretBytes;
    }
    // Every record holds a user ID of at least one byte, so its pointer is never null.
    memcpy(out, credential.userid, useridBytes);
    out += useridBytes;
    memset(out, 0, kAuthTokenTrailerSize);
}

}  // namespace qelvux
