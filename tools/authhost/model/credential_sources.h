// SPDX-License-Identifier: Apache-2.0
// credential_sources.h - the ways authhost comes by a credential and what each hands the plug-in,
// one row each, which the run and the library's process both read.
#ifndef AUTHHOST_CREDENTIAL_SOURCES_H
#define AUTHHOST_CREDENTIAL_SOURCES_H

#include <stddef.h>
#include <stdint.h>

#include "host_interface.h"
#include "model/input_limits.h"

namespace qelvux::authhost {

enum class CredentialSource { kDemo, kUserPassword, kAccessTokenFile, kApiKeyFile };

struct CredentialSourceRow {
    uint32_t kind;           // the credential kind the plug-in is given
    const char *secretName;  // "cannot read the password"
    const char *prompt;      // for "-" at a terminal; the password's prompt names the user instead
    const char *operation;   // the plug-in call that makes the credential handle
    size_t maxSecretBytes;   // the plug-in's limit, which a refusal's hint names
};

// In the order of CredentialSource.
inline constexpr CredentialSourceRow kCredentialSources[] = {
    {CRED_KIND_USERID_PASSWORD, "password", nullptr, "GenerateInitialCredential",
     kMaxPasswordBytes},
    {CRED_KIND_USERID_PASSWORD, "password", nullptr, "GenerateInitialCredential",
     kMaxPasswordBytes},
    {CRED_KIND_ACCESS_TOKEN, "access token", "Access token: ", "GenerateInitialCredAccessToken",
     kMaxTokenOrKeyBytes},
    {CRED_KIND_API_KEY, "API key", "API key: ", "GenerateInitialCredApiKey", kMaxTokenOrKeyBytes},
};

constexpr const CredentialSourceRow &credentialSource(CredentialSource source) {
    return kCredentialSources[static_cast<size_t>(source)];
}

// The library's process knows only the kind; the sources of one kind hand the plug-in the same.
constexpr const CredentialSourceRow &credentialSourceOfKind(uint32_t kind) {
    for (const CredentialSourceRow &row : kCredentialSources) {
        if (row.kind == kind) {
            return row;
        }
    }
    return kCredentialSources[0];
}

}  // namespace qelvux::authhost

#endif  // AUTHHOST_CREDENTIAL_SOURCES_H
