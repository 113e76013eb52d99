// SPDX-License-Identifier: Apache-2.0
// gss_handles.cpp - releasing and making handles through the loaded table; log-line checks.
#include "gss_handles.h"

#include "plugin_fixture.h"

namespace qelvux::test {

// Owned calls this overload from its destructor and move assignment without testing the handle, so
// an empty or moved-from owner passes GSS_C_NO_CREDENTIAL to the table's release operation. Both
// the returned status and minor are dropped.
void releaseHandle(gss_cred_id_t *handle) {
    OM_uint32 minor = 0;
    ops().gss_release_cred(&minor, handle);
}

void releaseHandle(gss_name_t *handle) {
    OM_uint32 minor = 0;
    ops().gss_release_name(&minor, handle);
}

void releaseHandle(gss_ctx_id_t *handle) {
    // Unlike the credential and name overloads, an empty context never reaches the plug-in.
    // GSS_C_NO_BUFFER means that no output token is asked for, so there is none to release
    // afterwards.
    if (*handle != GSS_C_NO_CONTEXT) {
        OM_uint32 minor = 0;
        ops().gss_delete_sec_context(&minor, handle, GSS_C_NO_BUFFER);
    }
}

// The descriptor itself is a member of the owner; only the storage it points to is given back.
void releaseHandle(gss_buffer_desc *buffer) {
    OM_uint32 minor = 0;
    ops().gss_release_buffer(&minor, buffer);
}

namespace {

OwnedCredential checked(int32_t result, OwnedCredential credential, const char *operation) {
    // PLUGIN_OK with an empty handle counts as a failure too, and then the message shows the
    // success code. ADD_FAILURE does not stop the test, so the caller still gets the owner back
    // and runs on.
    if (result != PLUGIN_OK || credential.get() == GSS_C_NO_CREDENTIAL) {
        ADD_FAILURE() << operation << " answered " << result;
    }
    return credential;
}

}  // namespace

OwnedCredential userPasswordCredential(const std::string &userid, const std::string &password) {
    HostBytes user(userid);
    HostBytes secret(password);
    qelvux::host::ErrorText error;
    OwnedCredential credential;
    // out() exposes the raw handle without releasing an earlier one, so it needs the fresh, empty
    // owner declared just above.
    int32_t result =
        qelvux::host::generateCredential(plugin(), user.data(), user.length(), secret.data(),
                                         secret.length(), credential.out(), &error);
    // Owned cannot be copied, so the handle is moved into checked(); the local is left empty and
    // its destructor does not release the credential a second time.
    return checked(result, std::move(credential), "GenerateInitialCredential");
}

OwnedCredential accessTokenCredential(const std::string &token) {
    HostBytes bytes(token);
    qelvux::host::ErrorText error;
    OwnedCredential credential;
    int32_t result = qelvux::host::generateAccessTokenCredential(
        plugin(), bytes.data(), bytes.length(), credential.out(), &error);
    return checked(result, std::move(credential), "GenerateInitialCredAccessToken");
}

OwnedCredential apiKeyCredential(const std::string &key) {
    HostBytes bytes(key);
    qelvux::host::ErrorText error;
    OwnedCredential credential;
    int32_t result = qelvux::host::generateApiKeyCredential(plugin(), bytes.data(), bytes.length(),
                                                            credential.out(), &error);
    return checked(result, std::move(credential), "GenerateInitialCredApiKey");
}

OwnedCredential credentialOfKind(int32_t kind, const std::string &userid,
                                 const std::string &secret) {
    switch (kind) {
        case CRED_KIND_USERID_PASSWORD:
            return userPasswordCredential(userid, secret);
        case CRED_KIND_API_KEY:
            return apiKeyCredential(secret);
        // Any kind other than the two above ends up here, so an unknown value is not rejected but
        // makes an access token credential.
        default:
            return accessTokenCredential(secret);
    }
}

OwnedName principalName(const std::string &name) {
    HostBytes bytes(name);
    qelvux::host::ErrorText error;
    OwnedName handle;
    int32_t result = qelvux::host::processServerPrincipalName(plugin(), bytes.data(),
                                                              bytes.length(), handle.out(), &error);
    // The same test as in checked(), repeated because that helper takes only an OwnedCredential.
    if (result != PLUGIN_OK || handle.get() == GSS_C_NO_NAME) {
        ADD_FAILURE() << "ProcessServerPrincipalName answered " << result;
    }
    return handle;
}

OwnedName ownName() {
    return principalName("QELVUXauth");
}

::testing::AssertionResult loggedExactly(const ExpectedLine &expected) {
    std::vector<LogLine> lines = takeLogLines();
    // Zero lines fail here as well, which also keeps front() below from being called on an empty
    // vector.
    if (lines.size() != 1) {
        auto failure = ::testing::AssertionFailure() << lines.size() << " lines logged:";
        for (const LogLine &logged : lines) {
            failure << "\n  [" << logged.level << "] " << logged.text;
        }
        return failure;
    }
    const LogLine &logged = lines.front();
    // The length is compared separately from the text, since the two are reported separately:
    // kLineCountTooHigh, for example, needs its exact text and a length of 70, without the
    // terminator.
    if (logged.level != 2 || logged.text != expected.text || logged.length != expected.length) {
        return ::testing::AssertionFailure()
               << "logged level " << logged.level << ", length " << logged.length << ": \""
               << logged.text << "\"; expected level 2, length " << expected.length << ": \""
               << expected.text << "\"";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult loggedNothing() {
    // The lines are taken even when the check fails, so a later check does not see them again.
    std::vector<LogLine> lines = takeLogLines();
    if (!lines.empty()) {
        return ::testing::AssertionFailure()
               << lines.size() << " lines logged, first: " << lines.front().text;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace qelvux::test
