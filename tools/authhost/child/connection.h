// SPDX-License-Identifier: Apache-2.0
// connection.h - one connection through the plug-in, as the files connection_*.cpp make it,
// each the steps of one stage: the load, the credential, the name, the context, the release;
// connection_steps.cpp records every call as a step and delivers it.
#ifndef AUTHHOST_CONNECTION_H
#define AUTHHOST_CONNECTION_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "child/connection_run.h"
#include "child/step_wire.h"
#include "model/reports.h"
#include "model/status_names.h"
#include "plugin_loader.h"

namespace qelvux::authhost {

// A minor status still holding this was not set by the call. The plug-in writes 0 to 8; an odd
// value is less likely than all ones to be one a broken library writes.
constexpr OM_uint32 kMinorNotWritten = 0x5eedc0deu;

constexpr char kOwnNameHint[] =
    "the plug-in answers only to QELVUXauth, upper and lower case distinct";

class Connection {
  public:
    Connection(const ConnectionRequest &request, RecordSink sink)
        : request_(request), sink_(sink) {}

    bool delivered() const {
        return delivered_;
    }

    // Loads and initialises; false when the connection cannot go on.
    bool load();
    bool makeCredential(const SecretBytes &secret);
    bool makeName();
    // The final major status of the exchange.
    OM_uint32 establishContext();
    void releaseAll();
    void terminate();
    void unload();
    // Before the unload: a library thread still running then may well crash the process.
    void reportStrayLogs();
    // A library thread may write the table, or past it, long after the entry point returned:
    // looked at again after the last call and after the unload, and said once.
    void recheckTable(const char *when);
    void finish(OM_uint32 finalMajor);

  private:
    bool init();
    void begin(const char *call);
    Step returnedStep(const char *operation, const std::string &what, StepKind kind, bool failed);
    Step pluginStep(const char *operation, const std::string &what, int32_t code,
                    const qelvux::host::ErrorText &error);
    StatusText displayStatus(OM_uint32 status, int32_t type, Step *step);
    Step gssStep(const char *operation, const std::string &what, OM_uint32 major, OM_uint32 minor);
    // Copies the first call's token when its length can be one; false when the library broke
    // the contract (the fault is sent), which ends the exchange.
    bool takeToken(Step *first, OM_uint32 major);
    void noteContextState(Step *step, OM_uint32 major);
    void releaseBuffer(gss_buffer_desc *buffer, const char *what);
    template <class Handle, class Release>
    void releaseHandle(Handle *handle, Handle none, const char *operation, const char *what,
                       const char *variable, Release release);
    void sendText(WireTag tag, const std::string &text);
    void sendStep(const Step &step);
    void deliver(const SecretBytes &record);

    // The connection's handles, as the host's variables hold them.
    struct Handles {
        gss_cred_id_t credential = GSS_C_NO_CREDENTIAL;
        gss_name_t name = GSS_C_NO_NAME;
        gss_ctx_id_t context = GSS_C_NO_CONTEXT;
        gss_buffer_desc token = {0, nullptr};
        gss_buffer_desc secondToken = {0, nullptr};
    };

    const ConnectionRequest &request_;
    RecordSink sink_;
    bool delivered_ = true;
    bool loaded_ = false;
    bool tableTaken_ = false;  // the table was whole and good when the entry point returned
    bool tableChangeSaid_ = false;
    ClientAuthFunctionTable tableSeen_ = {};
    qelvux::host::Plugin plugin_;
    Handles handles_;
    std::vector<std::string> faults_;  // sent after the step they belong to
};

// A hint is one of the step's notes, and the one its failure message adds.
void addHint(Step *step, const std::string &hint);

}  // namespace qelvux::authhost

#endif  // AUTHHOST_CONNECTION_H
