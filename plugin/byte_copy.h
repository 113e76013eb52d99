// SPDX-License-Identifier: Apache-2.0
// byte_copy.h - copying and clearing the short byte strings of a connection (names, user IDs,
// passwords, tokens, status texts) without a call into the C library. A call to memcpy or memset
// costs more than the work itself at these sizes; longer strings still go to the C library.
#ifndef QELVUX_PLUGIN_BYTE_COPY_H
#define QELVUX_PLUGIN_BYTE_COPY_H

#include <stddef.h>
#include <string.h>

// Forced inline in the real build. A coverage build lets each function stay one copy, so that its
// branches are counted once and not once per call site.
#if defined(QELVUX_COVERAGE_BUILD)
#define QELVUX_FORCE_INLINE inline
#else
#define QELVUX_FORCE_INLINE __attribute__((always_inline)) inline
#endif

namespace qelvux::plugin {

// Copies n bytes; the two ranges do not overlap. Fixed-size memcpy calls compile to single
// moves; two of them overlapping in the middle cover every length between one and two moves.
// Always inlined: a call would cost what the function saves.
QELVUX_FORCE_INLINE void copyBytes(void *to, const void *from, size_t n) {
    auto *out = static_cast<unsigned char *>(to);
    const auto *in = static_cast<const unsigned char *>(from);
    if (n > 64) {
        // Where the caller has bounded n (the credential limits), the compiler would expand this
        // into a rep movs, much slower than the C library's copy: hide the bound.
        __asm__("" : "+r"(n));
        memcpy(out, in, n);
    } else if (n >= 32) {
        memcpy(out, in, 32);
        memcpy(out + n - 32, in + n - 32, 32);
    } else if (n >= 16) {
        memcpy(out, in, 16);
        memcpy(out + n - 16, in + n - 16, 16);
    } else if (n >= 8) {
        memcpy(out, in, 8);
        memcpy(out + n - 8, in + n - 8, 8);
    } else if (n >= 4) {
        memcpy(out, in, 4);
        memcpy(out + n - 4, in + n - 4, 4);
    } else if (n > 0) {
        out[0] = in[0];
        out[n / 2] = in[n / 2];
        out[n - 1] = in[n - 1];
    }
}

// Sets n bytes to zero, with the same moves as copyBytes.
QELVUX_FORCE_INLINE void zeroBytes(void *to, size_t n) {
    auto *out = static_cast<unsigned char *>(to);
    if (n > 64) {
        __asm__("" : "+r"(n));
        memset(out, 0, n);
    } else if (n >= 32) {
        memset(out, 0, 32);
        memset(out + n - 32, 0, 32);
    } else if (n >= 16) {
        memset(out, 0, 16);
        memset(out + n - 16, 0, 16);
    } else if (n >= 8) {
        memset(out, 0, 8);
        memset(out + n - 8, 0, 8);
    } else if (n >= 4) {
        memset(out, 0, 4);
        memset(out + n - 4, 0, 4);
    } else if (n > 0) {
        out[0] = 0;
        out[n / 2] = 0;
        out[n - 1] = 0;
    }
}

}  // namespace qelvux::plugin

#endif  // QELVUX_PLUGIN_BYTE_COPY_H
