// SPDX-License-Identifier: Apache-2.0
// other_calls.cpp - gss_display_status, the five trivial operations and the entry point.
#include <string.h>

#include "fuzz_calls.h"
#include "fuzz_check.h"

namespace qelvux::fuzz {
namespace {

// Calls gss_display_status, a handful of small operations and the entry point with arguments drawn
// from the fuzz input, and compares each answer with the model or a fixed expectation. Outputs
// hold recognizable values before a call, so a write where none is expected shows. The draws come
// from the session's input in a fixed order, so reordering them changes what a stored input
// decodes to. Two results outlive their call in the session: a delivered status text and the log
// target last accepted.
gss_OID_desc g_mechanism = {9, nullptr};

// A flag chooses between the table and an arbitrary word. The table straddles the model's limit
// for mechanism codes: 8 is the last with a text of its own, 9 the first without.
OM_uint32 statusValue(Input &in) {
    static constexpr OM_uint32 kValues[] = {0,        1,        2,           4,          5,
                                            8,        9,        0x10000u,    0x20000u,   0x50000u,
                                            0xD0000u, 0x80000u, 0x7FFFFFFFu, 0xFFFFFFFFu};
    return in.flag() ? kValues[in.pick(sizeof kValues / sizeof kValues[0])] : in.word();
}

int32_t statusType(Input &in) {
    // 0 and 3 lie directly beside the two valid types, which GSS-API numbers 1 and 2.
    static constexpr int32_t kTypes[] = {GSS_C_GSS_CODE, GSS_C_MECH_CODE, 0, 3, -1};
    return in.pick(4) != 0 ? kTypes[in.pick(5)] : static_cast<int32_t>(in.word());
}

}  // namespace

void displayStatus(Session &s) {
    OM_uint32 value = statusValue(s.in);
    int32_t type = statusType(s.in);
    bool mechGiven = s.in.pick(6) == 0;
    size_t slot = s.in.pick(kBufferSlots);
    // The slot is emptied first because a delivered text is stored over it at the end; a block
    // still held there would lose its last reference.
    s.dropBuffer(slot);
    OM_uint32 minor = kUntouchedMinor;
    // Starting from an arbitrary word makes the later check for 0 show that the call wrote it,
    // unless the word drawn was 0 already.
    OM_uint32 messageContext = s.in.word();
    gss_buffer_desc text{77, reinterpret_cast<void *>(kUntouched)};
    OM_uint32 major = s.ops.gss_display_status(
        &minor, value, type, mechGiven ? &g_mechanism : GSS_C_NO_OID, &messageContext, &text);
    model::StatusOutcome expected = model::displayStatus(value, type, mechGiven);
    FUZZ_CHECK(major == GSS_S_COMPLETE || major == GSS_S_BAD_MECH || major == GSS_S_BAD_STATUS ||
                   major == GSS_S_FAILURE,
               "gss_display_status's major status");
    FUZZ_CHECK(major == expected.major, "the model's major status");
    FUZZ_CHECK(messageContext == 0, "message_context comes back 0");
    // The model expects a written minor status only for a mechanism code above 8, such as 9 with
    // GSS_C_MECH_CODE. In the other cases, success included, the preset value must survive.
    FUZZ_CHECK(minor == (expected.writesMinor ? expected.minor : kUntouchedMinor), "minor_status");
    if (!expected.delivers) {
        FUZZ_CHECK(text.length == 77 && text.value == reinterpret_cast<void *>(kUntouched),
                   "status_string untouched");
        return;
    }
    // The length counts the terminating zero, which is in the block.
    FUZZ_CHECK(text.length == expected.text.size() + 1 && text.value != nullptr &&
                   memcmp(text.value, expected.text.c_str(), expected.text.size() + 1) == 0,
               "status text");
    s.buffers[slot] = text;
}

// ReleaseToken and TerminatePlugin fall through to the shared check after the switch, which
// expects no error text. The other cases return early: they have their own expectation or, like
// ReleaseErrorText, take no text outputs.
void trivialOperation(Session &s) {
    const char *text = "stale";
    auto length = static_cast<int32_t>(s.in.word());
    void *anything = s.in.flag() ? const_cast<void *>(untouchable()) : nullptr;
    switch (s.in.pick(5)) {
        case 0: {
            char userid[8] = "unread";
            int32_t useridLen = 6;
            FUZZ_CHECK(
                s.ops.QueryDefaultLogin(userid, &useridLen, &text, &length) == PLUGIN_ERR_USERID,
                "QueryDefaultLogin");
            // This refusal comes without an error text, so text must keep its old value too.
            FUZZ_CHECK(
                strcmp(userid, "unread") == 0 && useridLen == 6 && strcmp(text, "stale") == 0,
                "QueryDefaultLogin writes nothing");
            return;
        }
        case 1:
            FUZZ_CHECK(s.ops.ReleaseToken(anything, &text, &length) == PLUGIN_OK, "ReleaseToken");
            break;
        case 2:
            FUZZ_CHECK(s.ops.ReleaseErrorText(static_cast<const char *>(anything)) == PLUGIN_OK,
                       "ReleaseErrorText");
            return;
        case 3: {
            int32_t code = s.ops.FreeInitInfo(anything, &text, &length);
            FUZZ_CHECK(code == (anything != nullptr ? PLUGIN_ERR_INIT_INFO : PLUGIN_OK),
                       "FreeInitInfo");
            s.checkErrorText(text, length, anything != nullptr ? model::kInitInfoText : nullptr);
            return;
        }
        default:
            FUZZ_CHECK(s.ops.TerminatePlugin(&text, &length) == PLUGIN_OK, "TerminatePlugin");
            break;
    }
    s.checkErrorText(text, length, nullptr);
}

void callEntryPoint(Session &s) {
    static constexpr int32_t kVersions[] = {INT32_MIN, -1, 0, 1, 2, 3, INT32_MAX};
    int32_t version = s.in.flag() ? kVersions[s.in.pick(7)] : static_cast<int32_t>(s.in.word());
    auto target = static_cast<LogTarget>(s.in.pick(3));
    ClientAuthFunctionTable table;
    // After a refusal the pattern must still be there; after an accepted call, a slot left
    // unfilled would differ from s.ops.
    memset(&table, 0xAB, sizeof table);
    ClientAuthFunctionTable before = table;
    const char *text = "stale";
    auto length = static_cast<int32_t>(s.in.word());
    int32_t code = s.entry(version, &table, logFunction(target), &text, &length);
    s.checkErrorText(text, length, nullptr);
    if (version < 2) {
        FUZZ_CHECK(code == PLUGIN_ERR_VERSION, "a refused version");
        FUZZ_CHECK(memcmp(&table, &before, sizeof table) == 0, "a refusal leaves the table");
        return;
    }
    FUZZ_CHECK(code == PLUGIN_OK, "an accepted version");
    FUZZ_CHECK(memcmp(&table, &s.ops, sizeof table) == 0, "the same table every time");
    // Recorded only after acceptance: a refusal returns above and leaves the session's former
    // target in force.
    s.log = target;
}

}  // namespace qelvux::fuzz
