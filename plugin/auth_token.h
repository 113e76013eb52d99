// auth_token.h - the byte layout of the authentication token the host carries to the server:
// four big-endian 32-bit words (version 1, kind, S, U), S secret bytes, U user-ID bytes, then
// three zero bytes.
#ifndef QELVUX_PLUGIN_AUTH_TOKEN_H
#define QELVUX_PLUGIN_AUTH_TOKEN_H

#include <stddef.h>
#include <stdint.h>

#include "credentials.h"

namespace qelvux {

inline constexpr uint32_t kAuthTokenVersion = 1;
inline constexpr size_t kAuthTokenHeaderSize = 16;
inline constexpr size_t kAuthTokenTrailerSize = 3;
inline constexpr size_t kAuthTokenOverhead = kAuthTokenHeaderSize + kAuthTokenTrailerSize;
static_assert(kAuthTokenOverhead == 19);

size_t authTokenSize(const CredentialRecord &credential);

// Writes exactly authTokenSize(credential) bytes to out.
void writeAuthToken(const CredentialRecord &credential, unsigned char *out);

}  // namespace qelvux

#endif  // QELVUX_PLUGIN_AUTH_TOKEN_H
