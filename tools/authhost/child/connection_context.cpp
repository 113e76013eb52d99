// SPDX-License-Identifier: Apache-2.0
// connection_context.cpp - the one or two gss_init_sec_context calls and the token of the first.
#include <stdio.h>

#include <algorithm>

#include "child/connection.h"
#include "model/input_limits.h"
#include "model/token_format.h"

namespace qelvux::authhost {
namespace {

// The longest token the format allows: the largest credential the plug-in takes (a token or a
// key comes with a one-byte user ID).
constexpr size_t kMaxTokenBytes =
    kTokenOverhead + std::max(kMaxUserIdBytes + kMaxPasswordBytes, kMaxTokenOrKeyBytes + 1);

}  // namespace

// The second call is made only when the first answers GSS_S_CONTINUE_NEEDED and takeToken lets the
// exchange go on; otherwise the first call's status is final, or GSS_S_FAILURE when takeToken
// ended it.
OM_uint32 Connection::establishContext() {
    OM_uint32 flags = request_.mutual ? GSS_C_MUTUAL_FLAG : 0u;
    OM_uint32 minor = kMinorNotWritten;
    begin("gss_init_sec_context (first call)");
    OM_uint32 major =
        qelvux::host::initSecContext(plugin_, &minor, handles_.credential, &handles_.context,
                                     handles_.name, flags, GSS_C_NO_BUFFER, &handles_.token);
    std::string target =
        request_.hasTarget ? std::string("the name handle for ") + kNamedHere : "no target name";
    char flagText[16];
    // Sixteen characters are enough: 0x, at most eight digits for a 32-bit value and the closing
    // zero make 11.
    snprintf(flagText, sizeof flagText, "0x%x", flags);
    Step first = gssStep("gss_init_sec_context",
                         "first call: " + target + ", req_flags " + flagText +
                             (request_.mutual ? " (GSS_C_MUTUAL_FLAG)" : "") + ", no input token",
                         major, minor);
    first.named = request_.target;
    // Runs before the step is sent, because it adds notes to the step and may queue a fault that
    // belongs to it.
    bool tokenSent = takeToken(&first, major);
    noteContextState(&first, major);
    // Without a target name the hint would explain nothing, so it needs both conditions.
    if (major == GSS_S_BAD_NAME && request_.hasTarget) {
        addHint(&first, kOwnNameHint);
    }
    if (request_.mutual && major == GSS_S_COMPLETE) {
        first.notes.push_back("done in one call although GSS_C_MUTUAL_FLAG was asked");
    }
    sendStep(first);
    // The library's own status may be a success here, so a failure is returned in its place.
    if (!tokenSent) {
        return GSS_S_FAILURE;
    }
    if (major != GSS_S_CONTINUE_NEEDED) {
        return major;
    }

    // The first call may have written minor; without this reset its value would pass for one set
    // by the second call.
    minor = kMinorNotWritten;
    begin("gss_init_sec_context (second call)");
    // The same context variable goes in again, so the call continues that context. The output has
    // its own buffer, which leaves the first token in place for releaseAll to release.
    major =
        qelvux::host::initSecContext(plugin_, &minor, handles_.credential, &handles_.context,
                                     handles_.name, flags, GSS_C_NO_BUFFER, &handles_.secondToken);
    Step second = gssStep("gss_init_sec_context",
                          "second call, after the token exchange: " + target +
                              ", no input token (there is no server here, and the plug-in "
                              "does not read its reply)",
                          major, minor);
    second.named = request_.target;
    // Any non-null pointer is noted, even with length 0. This is a note and no fault, so the
    // call's status stands.
    if (handles_.secondToken.value != nullptr) {
        second.notes.push_back("output_token written on the second call, " +
                               bytesCount(handles_.secondToken.length) + "; a host expects none");
    }
    noteContextState(&second, major);
    sendStep(second);
    return major;
}

// True means that the exchange may go on, not that a token was sent: a call that failed without a
// token also gives true, so that its own status is returned.
bool Connection::takeToken(Step *first, OM_uint32 major) {
    const gss_buffer_desc &token = handles_.token;
    bool answered = major == GSS_S_COMPLETE || major == GSS_S_CONTINUE_NEEDED;
    // Checked before anything is read, since the claimed length becomes the size of the copy. A
    // token of exactly kMaxTokenBytes passes; one byte more does not.
    if (token.value != nullptr && token.length > kMaxTokenBytes) {
        first->notes.push_back("output_token claims " + bytesCount(token.length) + "; not copied");
        faults_.push_back("gss_init_sec_context's output_token claims " + bytesCount(token.length) +
                          ", more than the " + std::to_string(kMaxTokenBytes) +
                          " of the longest token there is");
        return false;
    }
    // A token is delivered whatever the status was, and its record goes out ahead of the step that
    // mentions it.
    if (token.value != nullptr && token.length > 0) {
        SecretBytes record;
        encodeBytes(WireTag::kToken, static_cast<const unsigned char *>(token.value),
                    static_cast<size_t>(token.length), &record);
        deliver(record);
        first->notes.push_back("output_token: the authentication token, " +
                               bytesCount(token.length));
        return true;
    }
    // Reached only with a null value or a zero length, which either of the two good statuses rules
    // out.
    if (answered) {
        faults_.push_back(std::string("gss_init_sec_context answered ") + majorStatusName(major) +
                          " without a token (output_token " +
                          (token.value == nullptr ? "has no value" : "is empty") + ")");
        return false;
    }
    return true;
}

void Connection::noteContextState(Step *step, OM_uint32 major) {
    if (major == GSS_S_COMPLETE) {
        step->notes.push_back("the context is established");
    } else if (major == GSS_S_CONTINUE_NEEDED) {
        // After any other status a handle may still be left behind; releaseAll deletes it because
        // it is not GSS_C_NO_CONTEXT.
        step->notes.push_back(
            "the plug-in waits for a second call; a host sends the token to the server now");
    } else if (handles_.context != GSS_C_NO_CONTEXT) {
        step->notes.push_back("a context stays in the host's variable; it is deleted below");
    }
}

}  // namespace qelvux::authhost
