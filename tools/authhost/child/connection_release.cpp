// SPDX-License-Identifier: Apache-2.0
// connection_release.cpp - the releases in the host's order (buffer, context, name, credential)
// and TerminatePlugin.
#include "child/connection.h"

namespace qelvux::authhost {
namespace {

// A release takes the variable's address so that it can reset it; a value left behind is noted,
// not treated as a failure.
void noteStillSet(Step *step, bool stillSet, const char *what) {
    if (stillSet) {
        step->notes.push_back(std::string("the host's ") + what +
                              " variable is still set after the release");
    }
}

}  // namespace

template <class Handle, class Release>
void Connection::releaseHandle(Handle *handle, Handle none, const char *operation, const char *what,
                               const char *variable, Release release) {
    // Nothing was made, so there is nothing to release; this lets releaseAll run after a
    // connection that stopped at any stage.
    if (*handle == none) {
        return;
    }
    OM_uint32 minor = kMinorNotWritten;
    begin(operation);
    OM_uint32 major = release(&minor, handle);
    Step step = gssStep(operation, what, major, minor);
    noteStillSet(&step, *handle != none, variable);
    sendStep(step);
}

// The context goes before the name and the credential it was made from, so neither is released
// while the context still exists.
void Connection::releaseAll() {
    releaseBuffer(&handles_.token, "the token");
    releaseBuffer(&handles_.secondToken, "the second call's output token");
    // The delete call takes a third argument, an output token; the lambda passes none and gives it
    // the two-argument form that releaseHandle calls.
    releaseHandle(&handles_.context, GSS_C_NO_CONTEXT, "gss_delete_sec_context", "the context",
                  "context", [this](OM_uint32 *minor, gss_ctx_id_t *context) {
                      return plugin_.ops.gss_delete_sec_context(minor, context, GSS_C_NO_BUFFER);
                  });
    releaseHandle(&handles_.name, GSS_C_NO_NAME, "gss_release_name", "the name handle",
                  "name handle", plugin_.ops.gss_release_name);
    releaseHandle(&handles_.credential, GSS_C_NO_CREDENTIAL, "gss_release_cred",
                  "the credential handle", "credential handle", plugin_.ops.gss_release_cred);
}

void Connection::releaseBuffer(gss_buffer_desc *buffer, const char *what) {
    // Only the pointer decides: a length without a value is not released.
    if (buffer->value == nullptr) {
        return;
    }
    OM_uint32 minor = kMinorNotWritten;
    begin("gss_release_buffer");
    OM_uint32 major = plugin_.ops.gss_release_buffer(&minor, buffer);
    Step step = gssStep("gss_release_buffer", what, major, minor);
    // Both fields must be cleared, so a null pointer with its old length still counts as set.
    noteStillSet(&step, buffer->value != nullptr || buffer->length != 0, "buffer");
    sendStep(step);
}

// Calls straight through the table without a check, so the slot must have been filled by init.
void Connection::terminate() {
    qelvux::host::ErrorText error;
    begin("TerminatePlugin");
    int32_t code = plugin_.ops.TerminatePlugin(&error.text, &error.length);
    sendStep(pluginStep("TerminatePlugin", "end of the host's use", code, error));
}

}  // namespace qelvux::authhost
