// SPDX-License-Identifier: Apache-2.0
// context_calls.cpp - gss_init_sec_context through its whole state machine,
// gss_delete_sec_context and gss_release_buffer.
#include <string.h>

#include "fuzz_calls.h"
#include "fuzz_check.h"
#include "host_block.h"
#include "security_context.h"

namespace qelvux::fuzz {
namespace {

gss_OID_desc g_mechanism = {9, nullptr};
void *const kUntouchedValue = reinterpret_cast<void *>(kUntouched);

// What the model says one call of gss_init_sec_context comes to.
struct InitOutcome {
    OM_uint32 major = GSS_S_COMPLETE;
    const char *message = nullptr;  // the log line's message on failure
    bool writesMinor = false;
    OM_uint32 minor = 0;
    bool reachesContext = false;  // passed the tests that come before the context is read
    bool makesContext = false;
    bool makesToken = false;
};

// The order of the tests is part of the prediction, since the first that fails decides the status
// and message: a rejected name with a missing credential gives kNameMismatch, not kNoCredentials.
// A null name passes. This must run before the real call, which fills context->handle and would
// make a first call look like a later one.
InitOutcome expectInit(const ContextSlot *context, const NameSlot *name,
                       const CredentialSlot *credential, bool withInput, OM_uint32 flags) {
    InitOutcome out;
    if (context == nullptr) {
        out.major = GSS_S_NO_CONTEXT;
        out.message = model::kNullContext;
    } else if (name != nullptr && name->handle != nullptr && !model::nameAccepted(name->bytes)) {
        out.major = GSS_S_BAD_NAME;
        out.message = model::kNameMismatch;
    } else if (credential == nullptr || credential->handle == nullptr) {
        out.major = GSS_S_BAD_NAME;
        out.message = model::kNoCredentials;
    } else if (context->handle == nullptr) {
        // The context is made even when an input token then fails the call, so the failure still
        // leaves a live handle in the slot, with its counter at 1.
        out.reachesContext = true;
        out.makesContext = true;
        if (withInput) {
            out.major = GSS_S_FAILURE;
            out.message = model::kBadInputToken;
            out.writesMinor = true;
            out.minor = MINOR_UNEXPECTED_TOKEN;
        } else {
            out.makesToken = true;
            // With the mutual flag the first call asks for a second one; without it the context is
            // complete at once. A token is made either way.
            out.major = (flags & GSS_C_MUTUAL_FLAG) != 0 ? GSS_S_CONTINUE_NEEDED : GSS_S_COMPLETE;
        }
    } else if (context->count == 0) {
        // Counter 0 is reached only by a failed call on a completed context: completion leaves -1,
        // the next call fails with kCountTooHigh and moves it to 0, the one after fails here and
        // moves it to 1, and the next completes again.
        out.reachesContext = true;
        out.major = GSS_S_NO_CONTEXT;
        out.message = model::kInvalidContext;
    } else if (context->count != 1) {
        out.reachesContext = true;
        out.major = GSS_S_FAILURE;
        out.message = model::kCountTooHigh;
        out.writesMinor = true;
        out.minor = MINOR_ILLEGAL_CALL;
    } else {
        // Counter 1 is the one state in which a later call completes. It makes no token and does
        // not look at whether input was passed.
        out.reachesContext = true;
    }
    return out;
}

// The counter after a call that reached the context.
int32_t nextCount(const InitOutcome &out, int32_t count) {
    // The old count is not used for a new context, so a value left in the slot by a deleted one
    // does no harm. CONTINUE_NEEDED and FAILURE both start at 1.
    if (out.makesContext) {
        return out.major == GSS_S_COMPLETE ? -1 : 1;
    }
    return out.major == GSS_S_COMPLETE ? -1 : count + 1;
}

// Gives one choice more than there are slots, and that last one means a null pointer: with four
// slots, a byte of 9 picks 9 % 5 = 4 and yields nullptr, while 8 picks slot 3.
template <typename Slot>
Slot *slotOrNull(Session &s, std::array<Slot, kSlots> &slots) {
    size_t choice = s.in.pick(kSlots + 1);
    return choice < kSlots ? &slots[choice] : nullptr;
}

}  // namespace

void initSecContext(Session &s) {
    // The order of these reads fixes which input byte becomes which argument, so moving one
    // changes what an existing input does.
    CredentialSlot *credential = slotOrNull(s, s.credentials);
    ContextSlot *context = slotOrNull(s, s.contexts);
    NameSlot *name = slotOrNull(s, s.names);
    // Mostly values 0 to 3, so that calls with and without the mutual flag are both common;
    // otherwise any 32-bit word.
    OM_uint32 flags = s.in.pick(3) == 0 ? s.in.word() : static_cast<OM_uint32>(s.in.pick(4));
    OM_uint32 timeReq = s.in.word();
    gss_OID mech = s.in.flag() ? &g_mechanism : GSS_C_NO_OID;
    uint8_t outputs = s.in.byte();
    size_t tokenSlot = s.in.pick(kBufferSlots);
    // The slot may still own an earlier token, which would be lost when the new one is stored over
    // it.
    s.dropBuffer(tokenSlot);

    // No input token, an empty one, or bytes; the pointer is what counts on a first call.
    size_t inputKind = s.in.pick(3);
    // Kind 2 may still pick a count of 0, which gives a zero-length buffer. The model counts kinds
    // 1 and 2 alike as input, whatever their length.
    std::string inputBytes = inputKind == 2 ? s.in.bytes(s.in.pick(64)) : std::string();
    HostBlock inputBlock(inputBytes);
    gss_buffer_desc input{inputBytes.size(), const_cast<char *>(inputBlock.data())};
    if (inputKind == 1) {
        input.value = nullptr;
    }

    OM_uint32 minor = kUntouchedMinor;
    gss_OID actualMech = reinterpret_cast<gss_OID>(kUntouched);
    OM_uint32 retFlags = kUntouchedMinor;
    OM_uint32 timeRec = kUntouchedMinor;
    gss_buffer_desc output{77, kUntouchedValue};
    InitOutcome expected = expectInit(context, name, credential, inputKind != 0, flags);
    OM_uint32 major = s.ops.gss_init_sec_context(
        &minor, credential != nullptr ? credential->handle : GSS_C_NO_CREDENTIAL,
        context != nullptr ? &context->handle : nullptr,
        name != nullptr ? name->handle : GSS_C_NO_NAME, mech, flags, timeReq,
        reinterpret_cast<gss_channel_bindings_t>(const_cast<void *>(untouchable())),
        inputKind != 0 ? &input : GSS_C_NO_BUFFER, (outputs & 1) != 0 ? &actualMech : nullptr,
        &output, (outputs & 2) != 0 ? &retFlags : nullptr, (outputs & 4) != 0 ? &timeRec : nullptr);

    FUZZ_CHECK(major == GSS_S_COMPLETE || major == GSS_S_CONTINUE_NEEDED ||
                   major == GSS_S_BAD_NAME || major == GSS_S_NO_CONTEXT || major == GSS_S_FAILURE,
               "gss_init_sec_context's major status");
    FUZZ_CHECK(major == expected.major, "the model's major status");
    // Only the unexpected-token and illegal-call failures write a minor status; after other
    // outcomes the marker must still be there.
    FUZZ_CHECK(minor == (expected.writesMinor ? expected.minor : kUntouchedMinor), "minor_status");
    s.expectLogLine(expected.message);

    bool succeeded = major == GSS_S_COMPLETE || major == GSS_S_CONTINUE_NEEDED;
    // An output is due only if the call succeeded and its bit in outputs was set. With the bit
    // clear a null pointer was passed, so the local keeps its marker. A mech of GSS_C_NO_OID must
    // come back as null, which differs from the marker.
    FUZZ_CHECK(actualMech ==
                   (succeeded && (outputs & 1) != 0 ? mech : reinterpret_cast<gss_OID>(kUntouched)),
               "actual_mech_type");
    FUZZ_CHECK(retFlags == (succeeded && (outputs & 2) != 0 ? flags : kUntouchedMinor),
               "ret_flags");
    FUZZ_CHECK(timeRec == (succeeded && (outputs & 4) != 0 ? timeReq : kUntouchedMinor),
               "time_rec");

    if (expected.makesToken) {
        // The credential can be dereferenced here because makesToken is set only after the test
        // for a missing one.
        std::string token = model::token(credential->credential);
        FUZZ_CHECK(output.length == token.size() && output.value != nullptr &&
                       memcmp(output.value, token.data(), token.size()) == 0,
                   "the token's bytes");
        // From here the session owns the token and gives it back through dropBuffer.
        s.buffers[tokenSlot] = output;
    } else {
        FUZZ_CHECK(output.length == 77 && output.value == kUntouchedValue,
                   "output_token written without a new token");
    }

    if (expected.reachesContext) {
        if (expected.makesContext) {
            // Without a name the context must hold kPrincipalName. The target is set only on
            // creation; later calls may pass another name, and the record must keep the first.
            context->target =
                name != nullptr && name->handle != nullptr ? name->bytes : model::kPrincipalName;
        }
        // The count has to move before checkContextRecord, which compares it with the record.
        // Failed calls that reached the context move it too.
        context->count = nextCount(expected, context->count);
        s.checkContextRecord(*context);
    } else if (context != nullptr && context->handle != nullptr) {
        s.checkContextRecord(*context);  // untouched, counter included
    }
}

void deleteSecContext(Session &s) {
    ContextSlot *context = slotOrNull(s, s.contexts);
    bool withOutput = s.in.flag();
    gss_buffer_desc output{77, kUntouchedValue};
    OM_uint32 minor = kUntouchedMinor;
    // Must be taken before the call, which sets the handle to null. A null variable and a variable
    // holding null both count as not live.
    bool live = context != nullptr && context->handle != nullptr;
    OM_uint32 major = s.ops.gss_delete_sec_context(
        &minor, context != nullptr ? &context->handle : nullptr, withOutput ? &output : nullptr);
    FUZZ_CHECK(major == (live ? GSS_S_COMPLETE : GSS_S_NO_CONTEXT), "gss_delete_sec_context");
    FUZZ_CHECK(minor == kUntouchedMinor, "minor_status untouched");
    FUZZ_CHECK(context == nullptr || context->handle == nullptr, "the variable ends null");
    if (live && withOutput) {
        FUZZ_CHECK(output.length == 0 && output.value == nullptr, "output_token emptied");
    } else {
        FUZZ_CHECK(output.length == 77 && output.value == kUntouchedValue, "output_token kept");
    }
}

void releaseBuffer(Session &s) {
    OM_uint32 minor = kUntouchedMinor;
    switch (s.in.pick(4)) {
        case 0:
            FUZZ_CHECK(s.ops.gss_release_buffer(&minor, GSS_C_NO_BUFFER) == GSS_S_COMPLETE,
                       "gss_release_buffer of no buffer");
            break;
        case 1: {
            // Length 0: left exactly as it was, whatever the value.
            gss_buffer_desc empty{0, const_cast<void *>(untouchable())};
            FUZZ_CHECK(s.ops.gss_release_buffer(&minor, &empty) == GSS_S_COMPLETE &&
                           empty.length == 0 && empty.value == untouchable(),
                       "an empty buffer is left alone");
            break;
        }
        case 2: {
            // Adding 1 in 64 bits keeps the length between 1 and 2^32, so it is never the zero of
            // the case above: a word of 0 gives 1, and 0xFFFFFFFF does not wrap.
            gss_buffer_desc noValue{s.in.word() + 1ull, nullptr};
            uint64_t length = noValue.length;
            FUZZ_CHECK(s.ops.gss_release_buffer(&minor, &noValue) == GSS_S_COMPLETE &&
                           noValue.length == length && noValue.value == nullptr,
                       "a buffer without a value keeps its length");
            break;
        }
        default:
            s.dropBuffer(s.in.pick(kBufferSlots));  // twice over is fine
            // dropBuffer checks a minor status of its own, so the check below would have nothing
            // to test.
            return;
    }
    FUZZ_CHECK(minor == kUntouchedMinor, "minor_status untouched");
}

}  // namespace qelvux::fuzz
