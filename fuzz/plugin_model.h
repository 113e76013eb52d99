// SPDX-License-Identifier: Apache-2.0
// plugin_model.h - what a correct plug-in answers, written from the host's side and independent
// of the plug-in's sources: codes, error texts, records, tokens, log lines and status texts.
#ifndef QELVUX_FUZZ_PLUGIN_MODEL_H
#define QELVUX_FUZZ_PLUGIN_MODEL_H

#include <stdint.h>

#include <string>

#include "host_interface.h"

namespace qelvux::fuzz::model {

// A host byte string as passed: a pointer (possibly null) and a signed length. bytes holds what
// the pointer backs; when the length is in range it holds exactly length bytes.
struct HostString {
    bool null = false;
    int32_t length = 0;
    std::string bytes;
};

struct Credential {
    int32_t kind = 0;
    std::string userid;
    std::string secret;
};

struct CredentialOutcome {
    int32_t code = PLUGIN_OK;
    const char *text = nullptr;  // the error text, or null
    Credential credential;       // when code is PLUGIN_OK
};

CredentialOutcome passwordCredential(const HostString &userid, const HostString &password,
                                     int32_t newPasswordLen, bool nullHandle);
CredentialOutcome tokenCredential(int32_t kind, const HostString &token, bool nullHandle);

// Code of ProcessServerPrincipalName; it never sets a text except on allocation failure.
int32_t principalNameCode(const HostString &name);

bool nameAccepted(const std::string &name);
inline constexpr char kPrincipalName[] = "QELVUXauth";

std::string token(const Credential &credential);

// The line gss_init_sec_context logs for a failure with this message.
std::string logLine(const char *message);
inline constexpr char kNullContext[] = "kvrvux_gss_init_sec_context: context_handle == NULL";
inline constexpr char kNameMismatch[] = "kvrvux_gss_init_sec_context: Principle name mismatch";
inline constexpr char kNoCredentials[] = "kvrvux_gss_init_sec_context: No credentials";
inline constexpr char kInvalidContext[] = "kvrvux_gss_init_sec_context: Invalid context handle";
inline constexpr char kBadInputToken[] = "kvrvux_gss_init_sec_context: bad input_token";
inline constexpr char kCountTooHigh[] = "context count too high!";

struct StatusOutcome {
    OM_uint32 major = GSS_S_COMPLETE;
    bool delivers = false;  // a text in status_string
    std::string text;       // without the terminating zero
    bool writesMinor = false;
    OM_uint32 minor = 0;
};

StatusOutcome displayStatus(OM_uint32 value, int32_t type, bool mechGiven);

inline constexpr char kInitInfoText[] = "FreeInitInfo: initInfo != NULL";

}  // namespace qelvux::fuzz::model

#endif  // QELVUX_FUZZ_PLUGIN_MODEL_H
