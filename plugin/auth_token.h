// SPDX-License-Identifier: Apache-2.0
// auth_token.h - the byte layout of the authentication token the host carries to the server:
// four big-endian 32-bit words (version 1, kind, S, U), S secret bytes, U user-ID bytes, then
// three zero bytes. Inline: the token is written once per connection, and a call for each step
// would cost more than the steps themselves at the common sizes.
#ifndef QELVUX_PLUGIN_AUTH_TOKEN_H
#define QELVUX_PLUGIN_AUTH_TOKEN_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "byte_copy.h"
#include "credentials.h"

namespace qelvux::plugin {

inline constexpr uint32_t kAuthTokenVersion = 1;
inline constexpr size_t kAuthTokenHeaderSize = 16;
inline constexpr size_t kAuthTokenTrailerSize = 3;
inline constexpr size_t kAuthTokenOverhead = kAuthTokenHeaderSize + kAuthTokenTrailerSize;
static_assert(kAuthTokenOverhead == 19);

namespace detail {

inline size_t byteCount(int32_t length) {
    return length > 0 ? static_cast<size_t>(length) : 0;
}

// Big-endian whatever the host's byte order: the server reads the words this way. One swap and
// one store per word; byte-wise stores merge into much longer code once inlined.
inline unsigned char *putWord(unsigned char *out, uint32_t word) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    word = __builtin_bswap32(word);
#endif
    memcpy(out, &word, sizeof(word));
    return out + sizeof(word);
}

}  // namespace detail

inline size_t authTokenSize(const CredentialRecord &credential) {
    return kAuthTokenOverhead + detail::byteCount(credential.secretLen) +
           detail::byteCount(credential.useridLen);
}

// Writes exactly authTokenSize(credential) bytes to out.
QELVUX_FORCE_INLINE void writeAuthToken(const CredentialRecord &credential, unsigned char *out) {
    using detail::putWord;
    size_t secretBytes = detail::byteCount(credential.secretLen);
    size_t useridBytes = detail::byteCount(credential.useridLen);
    out = putWord(out, kAuthTokenVersion);
    out = putWord(out, static_cast<uint32_t>(credential.kind));
    out = putWord(out, static_cast<uint32_t>(credential.secretLen));
    out = putWord(out, static_cast<uint32_t>(credential.useridLen));
    copyBytes(out, credential.secret, secretBytes);
    out += secretBytes;
    copyBytes(out, credential.userid, useridBytes);
    out += useridBytes;
    memset(out, 0, kAuthTokenTrailerSize);
}

}  // namespace qelvux::plugin

#endif  // QELVUX_PLUGIN_AUTH_TOKEN_H
