// SPDX-License-Identifier: Apache-2.0
// name_calls.cpp - ProcessServerPrincipalName and gss_release_name.
#include <string.h>

#include "fuzz_calls.h"
#include "fuzz_check.h"
#include "host_block.h"
#include "principal_names.h"

namespace qelvux::fuzz {
namespace {

// The host backs every length it passes; beyond this the fuzzer only says so.
constexpr int32_t kLongestName = 4096;

// Mostly names near the one the plug-in accepts, so that both sides of the comparison are hit.
model::HostString nameArgument(Session &s) {
    model::HostString name;
    std::string own = model::kPrincipalName;
    // Cases 0 to 4 stay close to the own name; the other three values take a general host string.
    switch (s.in.pick(8)) {
        case 0:
            name.bytes = own;
            break;
        case 1:
            // The zero byte is added as a one-character string, because appending the literal "\0"
            // would add nothing. The result starts like the own name up to a zero but has a
            // greater length.
            name.bytes = own + std::string(1, '\0') + s.in.bytes(s.in.pick(8));
            break;
        case 2:
            name.bytes = own + s.in.bytes(1 + s.in.pick(4));
            break;
        case 3:
            name.bytes = own.substr(0, s.in.pick(10));
            break;
        case 4: {
            name.bytes = own;
            // Flipping at least one bit leaves a byte the own name does not have there.
            char &at = name.bytes[s.in.pick(10)];
            // The index runs from 0 to 9, so kPrincipalName must keep at least ten characters. The
            // mask is 1 to 255, never 0: 0x61 with mask 1 becomes 0x60.
            at = static_cast<char>(at ^ static_cast<char>(1 + s.in.pick(255)));
            break;
        }
        default:
            name = s.hostString(kLongestName);
            // hostString backs a length over its cap with a few bytes only. A claimed 8192 is
            // therefore cut to 4096 and given 4096 bytes, so the block is as long as the length
            // says.
            if (name.length > kLongestName) {
                name.length = kLongestName;
                name.bytes = s.in.bytes(kLongestName);
            }
            // Returns past the assignment below, which would replace a zero, negative or otherwise
            // claimed length with the number of bytes really held.
            return name;
    }
    name.length = static_cast<int32_t>(name.bytes.size());
    return name;
}

}  // namespace

void processName(Session &s) {
    size_t slot = s.in.pick(kSlots);
    // Empties the slot before the call, because a new handle is later stored over whatever it
    // holds.
    s.dropName(slot);
    model::HostString name = nameArgument(s);
    HostBlock block(name.bytes);
    gss_name_t handle = reinterpret_cast<gss_name_t>(kUntouched);
    const char *text = "stale";
    auto length = static_cast<int32_t>(s.in.word());
    int32_t code = s.ops.ProcessServerPrincipalName(name.null ? nullptr : block.data(), name.length,
                                                    &handle, &text, &length);
    FUZZ_CHECK(code == PLUGIN_OK || code == PLUGIN_ERR_PRINCIPAL || code == PLUGIN_ERR_NO_MEMORY,
               "ProcessServerPrincipalName's code");
    FUZZ_CHECK(code == model::principalNameCode(name), "the model's code");
    // No error text is expected even when the name is refused, so the stale text and length must
    // always be cleared.
    s.checkErrorText(text, length, nullptr);
    if (code != PLUGIN_OK) {
        FUZZ_CHECK(handle == reinterpret_cast<gss_name_t>(kUntouched),
                   "a refusal wrote the handle");
        return;
    }
    // The length is compared first, so the memcmp below reads no more than the record says it
    // holds.
    FUZZ_CHECK(handle != nullptr && handle->length == name.length, "name record length");
    FUZZ_CHECK(memcmp(handle->value, name.bytes.data(), name.bytes.size()) == 0, "name copy");
    s.names[slot].handle = handle;
    // The bytes are kept because gss_init_sec_context is predicted from them: they decide whether
    // the name is accepted and what the context must copy.
    s.names[slot].bytes = name.bytes;
}

void releaseName(Session &s) {
    // A null variable is COMPLETE here, whereas gss_release_cred answers it with GSS_S_NO_CRED.
    if (s.in.pick(4) == 0) {
        OM_uint32 minor = kUntouchedMinor;
        FUZZ_CHECK(s.ops.gss_release_name(&minor, nullptr) == GSS_S_COMPLETE,
                   "gss_release_name without a variable");
        FUZZ_CHECK(minor == kUntouchedMinor, "minor_status untouched");
        return;
    }
    s.dropName(s.in.pick(kSlots));
}

}  // namespace qelvux::fuzz
