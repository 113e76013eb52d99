// SPDX-License-Identifier: Apache-2.0
// library_request.cpp - length-prefixed fields, little-endian, in a fixed order.
#include "library_request.h"

#include <stdint.h>

namespace qelvux::authhost {
namespace {

void putU32(SecretBytes *out, uint32_t value) {
    unsigned char bytes[4] = {
        static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
        static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    out->append(bytes, sizeof bytes);
}

void putBytes(SecretBytes *out, const void *bytes, size_t size) {
    putU32(out, static_cast<uint32_t>(size));
    out->append(bytes, size);
}

struct Reader {
    const unsigned char *bytes;
    size_t size;
    size_t at = 0;
    bool ok = true;

    uint32_t u32() {
        if (size - at < 4) {
            ok = false;
            return 0;
        }
        uint32_t value =
            static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
            static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
        at += 4;
        return value;
    }
    // The field's bytes, or null when they run past the end.
    const unsigned char *field(size_t *length) {
        *length = u32();
        if (!ok || size - at < *length) {
            ok = false;
            return nullptr;
        }
        const unsigned char *start = bytes + at;
        at += *length;
        return start;
    }
    std::string text() {
        size_t length = 0;
        const unsigned char *start = field(&length);
        return start != nullptr ? std::string(reinterpret_cast<const char *>(start), length)
                                : std::string();
    }
};

}  // namespace

void encodeRequest(const ConnectionRequest &request, const SecretBytes &secret, SecretBytes *out) {
    putBytes(out, request.loadPath.data(), request.loadPath.size());
    putBytes(out, request.pluginPath.data(), request.pluginPath.size());
    putU32(out, request.kind);
    putBytes(out, request.user.data(), request.user.size());
    putU32(out, request.hasTarget);
    putBytes(out, request.target.data(), request.target.size());
    putU32(out, request.mutual);
    putBytes(out, secret.data(), secret.size());
}

bool decodeRequest(const unsigned char *bytes, size_t size, ConnectionRequest *request,
                   SecretBytes *secret) {
    Reader in{bytes, size};
    request->loadPath = in.text();
    request->pluginPath = in.text();
    request->kind = in.u32();
    request->user = in.text();
    request->hasTarget = in.u32() != 0;
    request->target = in.text();
    request->mutual = in.u32() != 0;
    size_t length = 0;
    const unsigned char *start = in.field(&length);
    if (start != nullptr) {
        secret->append(start, length);
    }
    return in.ok && in.at == size;
}

}  // namespace qelvux::authhost
