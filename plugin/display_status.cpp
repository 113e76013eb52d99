// SPDX-License-Identifier: Apache-2.0
// display_status.cpp - gss_display_status: one text per call, in a buffer whose length counts
// the terminating zero.
#include "display_status.h"

#include <stdlib.h>

#include "byte_copy.h"

namespace qelvux::plugin {
namespace {

// Turns a status code into readable text for the host. The exported function hands its arguments
// to describe, which picks a constant text or refuses the request, and deliver copies the picked
// text into a fresh malloc block. The host owns that block and gives it back through
// kvrvux_gss_release_buffer.
OM_uint32 deliver(const Text &text, OM_uint32 *minor_status, gss_buffer_t status_string) {
    if (status_string == nullptr) {
        return GSS_S_CALL_INACCESSIBLE_WRITE;
    }
    // The extra byte takes the terminating zero along: the 36-character major text gives a size of
    // 37.
    size_t size = static_cast<size_t>(text.length) + 1;
    char *block = static_cast<char *>(malloc(size));
    if (block == nullptr) {
        // An emptied buffer makes a later release a no-op instead of freeing whatever pointer the
        // host had in it.
        status_string->length = 0;
        status_string->value = nullptr;
        setMinorStatus(minor_status, MINOR_NO_MEMORY);
        return GSS_S_FAILURE;
    }
    copyBytes(block, text.chars, size);
    status_string->length = size;
    status_string->value = block;
    return GSS_S_COMPLETE;
}

OM_uint32 describe(OM_uint32 *minor_status, OM_uint32 status_value, int32_t status_type,
                   const gss_OID_desc *mech_type, gss_buffer_t status_string) {
    if (mech_type != GSS_C_NO_OID) {
        return GSS_S_BAD_MECH;
    }
    // Tested before the type, so 0 yields the success text even with a status_type that is refused
    // below.
    if (status_value == 0) {
        return deliver(kMinorStatusTexts[MINOR_SUCCESS], minor_status, status_string);
    }
    if (status_type == GSS_C_GSS_CODE) {
        return deliver(kMajorStatusText, minor_status, status_string);
    }
    if (status_type != GSS_C_MECH_CODE) {
        return GSS_S_BAD_STATUS;
    }
    // Keeps the table index in range: with nine texts, 8 is the last value accepted and 9 is
    // refused.
    if (status_value >= kMinorStatusCount) {
        setMinorStatus(minor_status, MINOR_NO_DESCRIPTION);
        return GSS_S_BAD_STATUS;
    }
    return deliver(kMinorStatusTexts[status_value], minor_status, status_string);
}

}  // namespace
}  // namespace qelvux::plugin

extern "C" {

OM_uint32 kvrvux_gss_display_status(OM_uint32 *minor_status, OM_uint32 status_value,
                                    int32_t status_type, gss_OID mech_type,
                                    OM_uint32 *message_context, gss_buffer_t status_string) {
    OM_uint32 major =
        qelvux::plugin::describe(minor_status, status_value, status_type, mech_type, status_string);
    // Stored last: a host may pass one variable for both, and the whole description always
    // comes in one call.
    if (message_context != nullptr) {
        *message_context = 0;
    }
    return major;
}

}  // extern "C"
