// SPDX-License-Identifier: Apache-2.0
// fuzz_session.h - one fuzz input's host: the handles and buffers it holds, the model of each,
// the lines its log functions received, and the checks every call shares.
#ifndef QELVUX_FUZZ_SESSION_H
#define QELVUX_FUZZ_SESSION_H

#include <stddef.h>
#include <stdint.h>

#include <array>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "host_interface.h"
#include "plugin_model.h"

namespace qelvux::fuzz {

inline constexpr size_t kSlots = 4;
inline constexpr size_t kBufferSlots = 6;

struct CredentialSlot {
    gss_cred_id_t handle = GSS_C_NO_CREDENTIAL;
    model::Credential credential;
};

struct NameSlot {
    gss_name_t handle = GSS_C_NO_NAME;
    std::string bytes;
};

struct ContextSlot {
    gss_ctx_id_t handle = GSS_C_NO_CONTEXT;
    int32_t count = 0;   // the context's step counter, as the model has it
    std::string target;  // the name the context copied
};

// The host's log functions. The session says which one the plug-in holds.
enum class LogTarget { kFirst, kSecond, kNone };
HostLogFunction logFunction(LogTarget target);

// Values the plug-in must leave alone.
inline constexpr uintptr_t kUntouched = 0x5EEDu;
inline constexpr OM_uint32 kUntouchedMinor = 0xA5A5A5A5u;

class Session {
  public:
    Session(kvrsecClientAuthPluginInitFn entry, const ClientAuthFunctionTable &ops, Input *input);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    kvrsecClientAuthPluginInitFn entry;
    const ClientAuthFunctionTable &ops;
    Input &in;
    std::array<CredentialSlot, kSlots> credentials;
    std::array<NameSlot, kSlots> names;
    std::array<ContextSlot, kSlots> contexts;
    std::array<gss_buffer_desc, kBufferSlots> buffers{};
    LogTarget log = LogTarget::kFirst;

    // A host string whose length is backed in full when it lies in 1..cap; otherwise (refused
    // lengths) by a few bytes only, so a plug-in that reads them is caught.
    model::HostString hostString(int32_t cap);

    // Exactly the given line, or none, reached the function the plug-in holds since the last call.
    void expectLogLine(const char *message);

    void checkErrorText(const char *text, int32_t length, const char *expected) const;
    void checkCredentialRecord(gss_cred_id_t handle, const model::Credential &expected) const;
    void checkContextRecord(const ContextSlot &slot) const;

    // Give back what a slot holds through the plug-in's release operations.
    void dropCredential(size_t slot);
    void dropName(size_t slot);
    void dropContext(size_t slot);
    void dropBuffer(size_t slot);
    void releaseAll();
};

// A pointer the plug-in must never read or write: a block of no bytes.
const void *untouchable();

}  // namespace qelvux::fuzz

#endif  // QELVUX_FUZZ_SESSION_H
