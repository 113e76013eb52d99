// SPDX-License-Identifier: Apache-2.0
// secret_forms.h - the secret in every form a scan of freed memory looks for, read once from the
// environment, and the search; shared by the preloaded scanner and the Windows allocator hook.
// Static storage and plain loops only: the scans run inside free, and on the dead stack a call
// into the C library would overwrite what is about to be read.
//
// FREED_SCAN_SECRET  the secret's bytes; nothing is scanned without it
// FREED_SCAN_REPORT  the file the findings are appended to
#ifndef FREED_MEMORY_SECRET_FORMS_H
#define FREED_MEMORY_SECRET_FORMS_H

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

namespace freed_memory {

struct SecretForms {
    char raw[256];
    size_t length;
    char hex[sizeof raw * 2];
    // The first eight bytes as the hex dump shows them, " 46 72 65 ...": a row left unwiped.
    char dump[8 * 3];
    size_t dumpLength;
    // What Windows' console and wide calls hold: each byte as a UTF-16 unit.
    char wide[sizeof raw * 2];
    char reportPath[4096];
};

// False, and nothing to scan for, without both variables or when either is too long.
inline bool loadSecretForms(SecretForms *forms) {
    const char *secret = getenv("FREED_SCAN_SECRET");
    const char *path = getenv("FREED_SCAN_REPORT");
    if (secret == nullptr || path == nullptr || secret[0] == '\0' ||
        strlen(secret) >= sizeof forms->raw || strlen(path) >= sizeof forms->reportPath) {
        return false;
    }
    forms->length = strlen(secret);
    memcpy(forms->raw, secret, forms->length);
    static const char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < forms->length; ++i) {
        unsigned char c = static_cast<unsigned char>(secret[i]);
        forms->hex[2 * i] = kDigits[c >> 4];
        forms->hex[2 * i + 1] = kDigits[c & 0xf];
        forms->wide[2 * i] = secret[i];
        forms->wide[2 * i + 1] = '\0';
        if (i < 8) {
            char *at = forms->dump + 3 * i;
            at[0] = ' ';
            at[1] = kDigits[c >> 4];
            at[2] = kDigits[c & 0xf];
            forms->dumpLength = 3 * i + 3;
        }
    }
    memcpy(forms->reportPath, path, strlen(path) + 1);
    return true;
}

// The first place needle starts in bytes, or size when it is not there. A plain search: the C
// library's memmem keeps a table on the stack, over the very bytes a scan may be reading.
inline size_t findBytes(const char *bytes, size_t size, const char *needle, size_t length) {
    for (size_t i = 0; i + length <= size; ++i) {
        size_t j = 0;
        while (j < length && bytes[i + j] == needle[j]) {
            ++j;
        }
        if (j == length) {
            return i;
        }
    }
    return size;
}

// Calls found(form, offset) for each form of the secret in the block.
template <typename Found>
void scanForms(const SecretForms &forms, const void *block, size_t size, Found found) {
    struct Form {
        const char *name;
        const char *bytes;
        size_t length;
    } const all[] = {
        {"raw", forms.raw, forms.length},
        {"as hex", forms.hex, forms.length * 2},
        {"as the dump's hex", forms.dump, forms.dumpLength},
        {"as UTF-16", forms.wide, forms.length * 2},
    };
    const char *bytes = static_cast<const char *>(block);
    for (const Form &form : all) {
        size_t at = findBytes(bytes, size, form.bytes, form.length);
        if (at < size) {
            found(form.name, at);
        }
    }
}

}  // namespace freed_memory

#endif  // FREED_MEMORY_SECRET_FORMS_H
