// SPDX-License-Identifier: Apache-2.0
// floor_ops.h - the memory work of each operation and nothing else: the allocations, copies,
// wipes and frees the plug-in's job needs, in its order and sizes. Inline, so that a floor built
// from them pays for no calls it does not need.
#ifndef QELVUX_BENCH_FLOOR_OPS_H
#define QELVUX_BENCH_FLOOR_OPS_H

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "credentials.h"
#include "host_interface.h"
#include "principal_names.h"
#include "security_context.h"

namespace qelvux::bench::floor_ops {

// The plug-in's wipe: memset, then a barrier that claims to read the block.
inline void wipe(void *block, size_t n) {
    memset(block, 0, n);
    __asm__ __volatile__("" : : "r"(block) : "memory");
}

// A handle leaves for the host: the compiler may not drop its blocks as unused.
inline void handOver(const void *handle) {
    __asm__ __volatile__("" : : "r"(handle) : "memory");
}

template <typename T>
T *allocate(size_t size) {
    return static_cast<T *>(malloc(size));
}

inline unsigned char *putWord(unsigned char *out, uint32_t word) {
    word = __builtin_bswap32(word);
    memcpy(out, &word, sizeof(word));
    return out + sizeof(word);
}

// A null userid stands for the one zero byte of the token kinds.
inline gss_cred_id_t makeCredential(int32_t kind, const char *userid, int32_t useridLen,
                                    const char *secret, int32_t secretLen) {
    auto *record = allocate<CredentialRecord>(sizeof(CredentialRecord));
    char *useridCopy = allocate<char>(static_cast<size_t>(useridLen));
    if (userid != nullptr) {
        memcpy(useridCopy, userid, static_cast<size_t>(useridLen));
    } else {
        useridCopy[0] = 0;
    }
    char *secretCopy = nullptr;
    if (secretLen > 0) {
        secretCopy = allocate<char>(static_cast<size_t>(secretLen));
        memcpy(secretCopy, secret, static_cast<size_t>(secretLen));
    }
    *record = CredentialRecord{.kind = kind,
                               .useridLen = useridLen,
                               .userid = useridCopy,
                               .secretLen = secretLen,
                               .secret = secretCopy};
    handOver(record);
    return record;
}

inline void releaseCredential(gss_cred_id_t credential) {
    free(credential->userid);
    if (credential->secret != nullptr) {
        wipe(credential->secret, static_cast<size_t>(credential->secretLen));
        free(credential->secret);
    }
    free(credential);
}

inline gss_name_t makeName(const char *name, int32_t length) {
    auto *record = allocate<PrincipalNameRecord>(sizeof(PrincipalNameRecord));
    char *value = allocate<char>(static_cast<size_t>(length));
    memcpy(value, name, static_cast<size_t>(length));
    *record = PrincipalNameRecord{.length = length, .value = value};
    handOver(record);
    return record;
}

inline void releaseName(gss_name_t name) {
    free(name->value);
    free(name);
}

inline void writeToken(const CredentialRecord &credential, unsigned char *out) {
    size_t secretBytes = static_cast<size_t>(credential.secretLen);
    size_t useridBytes = static_cast<size_t>(credential.useridLen);
    out = putWord(out, 1);
    out = putWord(out, static_cast<uint32_t>(credential.kind));
    out = putWord(out, static_cast<uint32_t>(credential.secretLen));
    out = putWord(out, static_cast<uint32_t>(credential.useridLen));
    if (secretBytes > 0) {
        memcpy(out, credential.secret, secretBytes);
    }
    memcpy(out + secretBytes, credential.userid, useridBytes);
    out[secretBytes + useridBytes] = 0;
    out[secretBytes + useridBytes + 1] = 0;
    out[secretBytes + useridBytes + 2] = 0;
}

// The context and its token, as a first call makes them.
inline gss_ctx_id_t establish(const CredentialRecord &credential, const PrincipalNameRecord &name,
                              gss_buffer_desc *token) {
    auto *context = allocate<ContextRecord>(sizeof(ContextRecord));
    char *nameCopy = allocate<char>(static_cast<size_t>(name.length));
    memcpy(nameCopy, name.value, static_cast<size_t>(name.length));
    *context = ContextRecord{.reserved = 0,
                             .reservedBuffer = nullptr,
                             .targetNameLen = name.length,
                             .targetNameCopy = nameCopy,
                             .contextCount = -1};
    size_t size =
        19 + static_cast<size_t>(credential.secretLen) + static_cast<size_t>(credential.useridLen);
    auto *bytes = allocate<unsigned char>(size);
    writeToken(credential, bytes);
    token->length = size;
    token->value = bytes;
    handOver(context);
    return context;
}

inline void releaseBuffer(gss_buffer_desc *buffer) {
    wipe(buffer->value, static_cast<size_t>(buffer->length));
    free(buffer->value);
    buffer->value = nullptr;
    buffer->length = 0;
}

inline void deleteContext(gss_ctx_id_t context) {
    free(context->targetNameCopy);
    free(context);
}

// A status text of size bytes, its terminating zero included.
inline void statusText(const char *text, size_t size, gss_buffer_desc *buffer) {
    void *block = malloc(size);
    memcpy(block, text, size);
    buffer->length = size;
    buffer->value = block;
    handOver(block);
}

}  // namespace qelvux::bench::floor_ops

#endif  // QELVUX_BENCH_FLOOR_OPS_H
