// SPDX-License-Identifier: Apache-2.0
// wire_fields.h - the fields of what crosses between authhost and the library's process (the
// request one way, the records the other): little-endian words and length-prefixed bytes, read
// with every bound checked.
#ifndef AUTHHOST_WIRE_FIELDS_H
#define AUTHHOST_WIRE_FIELDS_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "secret/secret_bytes.h"

namespace qelvux::authhost {

inline void putWireU32(SecretBytes *out, uint32_t value) {
    unsigned char bytes[4] = {
        static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
        static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    out->append(bytes, sizeof bytes);
}

inline void putWireBytes(SecretBytes *out, const void *bytes, size_t size) {
    putWireU32(out, static_cast<uint32_t>(size));
    out->append(bytes, size);
}

// Reads fields in order; after the first one that runs past the end, ok is false and every
// further read gives nothing.
struct WireReader {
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
    // 0 or 1, as they are written: any other value is not a record authhost's side wrote.
    bool flag() {
        uint32_t value = u32();
        if (value > 1) {
            ok = false;
            return false;
        }
        return value == 1;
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

}  // namespace qelvux::authhost

#endif  // AUTHHOST_WIRE_FIELDS_H
