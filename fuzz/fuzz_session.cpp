// SPDX-License-Identifier: Apache-2.0
// fuzz_session.cpp - the shared checks, the log capture and the final release of everything.
#include "fuzz_session.h"

#include <stdlib.h>
#include <string.h>

#include "credentials.h"
#include "fuzz_check.h"
#include "principal_names.h"
#include "security_context.h"

namespace qelvux::fuzz {
namespace {

// The two log functions append what they receive to one global list, since a plain function
// pointer carries no session. A session clears that list when it starts and frees it when it ends,
// so only one session may be in use at a time. After a call, expectLogLine compares the list with
// the predicted message and empties it. The other checks compare the plug-in's records with the
// slots' model, and the drop methods give back what the slots hold.
struct Line {
    LogTarget target;
    int32_t level;
    std::string text;
    int32_t length;
};
std::vector<Line> g_lines;

int32_t logToFirst(int32_t level, const char *line, int32_t length) {
    // The text is copied up to its terminating zero and the length is kept apart, so expectLogLine
    // can check that the two agree.
    g_lines.push_back(Line{LogTarget::kFirst, level, line, length});
    return 0;
}

int32_t logToSecond(int32_t level, const char *line, int32_t length) {
    g_lines.push_back(Line{LogTarget::kSecond, level, line, length});
    return -1;  // the result is ignored
}

}  // namespace

HostLogFunction logFunction(LogTarget target) {
    switch (target) {
        case LogTarget::kFirst:
            return logToFirst;
        case LogTarget::kSecond:
            return logToSecond;
        case LogTarget::kNone:
            break;
    }
    return nullptr;
}

const void *untouchable() {
    // Being static, the pointer is the same on each call, so callers can compare against it, and
    // the block stays reachable to the end of the process.
    static void *const block = malloc(0);
    return block;
}

Session::Session(kvrsecClientAuthPluginInitFn entryPoint, const ClientAuthFunctionTable &table,
                 Input *input)
    : entry(entryPoint), ops(table), in(*input) {
    g_lines.clear();
}

Session::~Session() {
    // clear() would keep the vector's capacity; swapping with a temporary gives the memory back.
    std::vector<Line>().swap(g_lines);  // the capture's block belongs to this input too
}

model::HostString Session::hostString(int32_t cap) {
    model::HostString s;
    s.null = in.pick(8) == 0;
    s.length = in.length();
    // The length is already decoded here, so a null string can still claim a positive length.
    if (s.null) {
        return s;
    }
    // With a cap of 1064, a length of 1064 gets 1064 bytes, while 1065 or -1 gets 0 to 15 and the
    // claimed length stays as it is.
    s.bytes =
        in.bytes(s.length > 0 && s.length <= cap ? static_cast<size_t>(s.length) : in.pick(16));
    return s;
}

void Session::expectLogLine(const char *message) {
    // With no log function installed even a failing call must leave the list empty, whatever
    // message the model names.
    if (message == nullptr || log == LogTarget::kNone) {
        FUZZ_CHECK(g_lines.empty(), "a call logged that must not");
        return;
    }
    std::string expected = model::logLine(message);
    FUZZ_CHECK(g_lines.size() == 1, "one failure, one log line");
    const Line &line = g_lines.front();
    FUZZ_CHECK(line.target == log, "the line went to the log function the plug-in holds");
    FUZZ_CHECK(line.level == 2, "log level");
    FUZZ_CHECK(line.text == expected, "log line text");
    FUZZ_CHECK(line.length == static_cast<int32_t>(expected.size()), "log line length");
    // Starts the next check from an empty list. The early return above needs no clearing, as it
    // has just found the list empty.
    g_lines.clear();
}

void Session::checkErrorText(const char *text, int32_t length, const char *expected) const {
    if (expected == nullptr) {
        FUZZ_CHECK(text == nullptr && length == 0, "no error text");
        return;
    }
    // The text must be zero-terminated, and its length does not count the terminator.
    FUZZ_CHECK(text != nullptr && strcmp(text, expected) == 0, "error text");
    FUZZ_CHECK(length == static_cast<int32_t>(strlen(expected)), "error text length");
}

void Session::checkCredentialRecord(gss_cred_id_t handle, const model::Credential &expected) const {
    // Has to come first, as the checks below read through the handle.
    FUZZ_CHECK(handle != nullptr, "a credential handle");
    FUZZ_CHECK(handle->kind == expected.kind, "credential kind");
    FUZZ_CHECK(handle->useridLen == static_cast<int32_t>(expected.userid.size()), "useridLen");
    FUZZ_CHECK(memcmp(handle->userid, expected.userid.data(), expected.userid.size()) == 0,
               "user ID copy");
    FUZZ_CHECK(handle->secretLen == static_cast<int32_t>(expected.secret.size()), "secretLen");
    // An empty secret is not compared, so its pointer may be anything, null included.
    FUZZ_CHECK(expected.secret.empty() ||
                   memcmp(handle->secret, expected.secret.data(), expected.secret.size()) == 0,
               "secret copy");
}

void Session::checkContextRecord(const ContextSlot &slot) const {
    FUZZ_CHECK(slot.handle != nullptr, "a context");
    FUZZ_CHECK(slot.handle->contextCount == slot.count, "contextCount");
    FUZZ_CHECK(slot.handle->targetNameLen == static_cast<int32_t>(slot.target.size()),
               "targetNameLen");
    FUZZ_CHECK(memcmp(slot.handle->targetNameCopy, slot.target.data(), slot.target.size()) == 0,
               "target name copy");
    FUZZ_CHECK(slot.handle->reserved == 0 && slot.handle->reservedBuffer == nullptr, "reserved");
}

void Session::dropCredential(size_t slot) {
    // A slot that holds null is released too and must also give COMPLETE. The slot's modelled
    // content stays behind, so readers must test the handle before using it.
    OM_uint32 minor = kUntouchedMinor;
    FUZZ_CHECK(ops.gss_release_cred(&minor, &credentials[slot].handle) == GSS_S_COMPLETE,
               "gss_release_cred");
    FUZZ_CHECK(credentials[slot].handle == nullptr && minor == kUntouchedMinor,
               "released credential variable");
}

void Session::dropName(size_t slot) {
    OM_uint32 minor = kUntouchedMinor;
    FUZZ_CHECK(ops.gss_release_name(&minor, &names[slot].handle) == GSS_S_COMPLETE,
               "gss_release_name");
    FUZZ_CHECK(names[slot].handle == nullptr && minor == kUntouchedMinor, "released name variable");
}

void Session::dropContext(size_t slot) {
    // Unlike the other releases, deleting a null context gives GSS_S_NO_CONTEXT, so an empty slot
    // has to be skipped for the check below to hold.
    if (contexts[slot].handle == nullptr) {
        return;
    }
    OM_uint32 minor = kUntouchedMinor;
    FUZZ_CHECK(
        ops.gss_delete_sec_context(&minor, &contexts[slot].handle, nullptr) == GSS_S_COMPLETE,
        "gss_delete_sec_context");
    FUZZ_CHECK(contexts[slot].handle == nullptr && minor == kUntouchedMinor,
               "deleted context variable");
}

void Session::dropBuffer(size_t slot) {
    OM_uint32 minor = kUntouchedMinor;
    // Slots that were never filled pass as well, since the session starts them with length 0 and a
    // null value.
    FUZZ_CHECK(ops.gss_release_buffer(&minor, &buffers[slot]) == GSS_S_COMPLETE,
               "gss_release_buffer");
    FUZZ_CHECK(
        buffers[slot].length == 0 && buffers[slot].value == nullptr && minor == kUntouchedMinor,
        "released buffer");
}

// The destructor frees only the captured log lines, so this has to run before the session ends or
// the plug-in's handles and tokens remain allocated.
void Session::releaseAll() {
    for (size_t i = 0; i < kBufferSlots; ++i) {
        dropBuffer(i);
    }
    for (size_t i = 0; i < kSlots; ++i) {
        dropContext(i);
        dropName(i);
        dropCredential(i);
    }
    // Calls that do not check the log themselves, such as the releases, leave any line in the
    // list; this finds it at the end.
    expectLogLine(nullptr);
}

}  // namespace qelvux::fuzz
