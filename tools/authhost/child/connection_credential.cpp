// SPDX-License-Identifier: Apache-2.0
// connection_credential.cpp - the credential from the user ID and password, the access token or
// the API key, with a hint where the plug-in's own text names no limit.
#include "child/connection.h"
#include "model/credential_sources.h"
#include "model/input_limits.h"

namespace qelvux::authhost {
namespace {

// The plug-in's "too long" texts name no limit, and its API-key text speaks of an access token.
void hintAtLimit(Step *step, const std::string &what, size_t size, size_t limit) {
    if (step->failed && size > limit) {
        addHint(step, what + " has " + std::to_string(size) + " bytes; at most " +
                          std::to_string(limit) + " are taken");
    }
}

}  // namespace

bool Connection::makeCredential(const SecretBytes &secret) {
    // A host passes a pointer even for an empty value.
    const char *secretBytes = secret.empty() ? "" : secret.chars();
    int32_t secretLength = static_cast<int32_t>(secret.size());
    qelvux::host::ErrorText error;
    int32_t code = PLUGIN_OK;
    const CredentialSourceRow &source = credentialSourceOfKind(request_.kind);
    bool password = source.kind == CRED_KIND_USERID_PASSWORD;
    const std::string &user = request_.user;
    std::string what = password ? std::string("user ") + kNamedHere + " (" +
                                      bytesCount(user.size()) + "), password "
                                : std::string(source.secretName) + ", ";
    begin(source.operation);
    if (password) {
        code = qelvux::host::generateCredential(plugin_, user.data(),
                                                static_cast<int32_t>(user.size()), secretBytes,
                                                secretLength, &handles_.credential, &error);
    } else if (source.kind == CRED_KIND_ACCESS_TOKEN) {
        code = qelvux::host::generateAccessTokenCredential(plugin_, secretBytes, secretLength,
                                                           &handles_.credential, &error);
    } else {
        code = qelvux::host::generateApiKeyCredential(plugin_, secretBytes, secretLength,
                                                      &handles_.credential, &error);
    }
    Step step = pluginStep(source.operation, what + bytesCount(secret.size()), code, error);
    if (password) {
        step.named = user;
        hintAtLimit(&step, "the user ID", user.size(), kMaxUserIdBytes);
    }
    if (step.hint.empty()) {
        hintAtLimit(&step, "the " + std::string(source.secretName), secret.size(),
                    source.maxSecretBytes);
    }
    if (code == PLUGIN_OK && password) {
        // Easy to miss when standard input was empty by mistake.
        if (user.empty()) {
            step.notes.push_back("empty user ID: the plug-in puts one zero byte in its place");
        }
        if (secret.empty()) {
            step.notes.push_back("empty password: the plug-in puts one zero byte in its place");
        }
    }
    sendStep(step);
    return code == PLUGIN_OK;
}

}  // namespace qelvux::authhost
