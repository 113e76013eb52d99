// SPDX-License-Identifier: Apache-2.0
// plugin_model.cpp - the expected answers.
#include "plugin_model.h"

namespace qelvux::fuzz::model {
namespace {

// Works out, from plain inputs, the answer a plug-in is expected to give. Nothing is kept between
// calls and no order of calls is needed: the result depends on the arguments and the constant
// texts here. The two credential functions and displayStatus are chains of tests in which the
// first match decides, so the order of the branches is part of the answer. A Credential they
// accept can be handed to token(), which lays it out as bytes.
constexpr int32_t kMaxUserid = 1064;
constexpr int32_t kMaxPassword = 1064;
constexpr int32_t kMaxToken = 8192;
// An independent reading of the limits, which must still agree with what hosts are told.
static_assert(kMaxUserid == CLIENT_AUTH_MAX_USERID_LENGTH);
static_assert(kMaxPassword == CLIENT_AUTH_MAX_PASSWORD_LENGTH);
static_assert(kMaxToken == CLIENT_AUTH_MAX_TOKEN_LENGTH);

// The index is the minor status value, 0 to 8. displayStatus tests against 8 before indexing, so
// that bound must change together with this table.
const char *const kMinorTexts[] = {
    "Operation completed successfully",
    "Credential failed authenticaiton",
    "Unexpected input token provided",
    "Mutual authentication failure",
    "Illegal call to gss_init/accept_sec_context",
    "Memory allocation error",
    "Error processing user definition file",
    "No credentials provided",
    "Error description not available",
};
constexpr char kMajorText[] = "QELVUXauth plugin encounted an error";

// Appends the most significant byte first, so 1 becomes 00 00 00 01. The shift must stay signed,
// since the loop ends when it reaches -8.
void putWord(std::string *out, uint32_t word) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out->push_back(static_cast<char>((word >> shift) & 0xFFu));
    }
}

// Empty or missing stands for one zero byte; a negative length with a pointer is refused.
bool fieldValue(const HostString &field, std::string *value) {
    if (field.null || field.length == 0) {
        *value = std::string(1, '\0');
        return true;
    }
    // A null pointer has already returned above, so null with length -1 still yields one zero
    // byte.
    if (field.length < 0) {
        return false;
    }
    *value = field.bytes;
    return true;
}

}  // namespace

CredentialOutcome passwordCredential(const HostString &userid, const HostString &password,
                                     int32_t newPasswordLen, bool nullHandle) {
    CredentialOutcome out;
    // Tested before the handle, so a new password length of 5 with a null handle gives
    // PLUGIN_ERR_UNSUPPORTED and no text. Zero or a negative length passes on.
    if (newPasswordLen > 0) {
        out.code = PLUGIN_ERR_UNSUPPORTED;
    } else if (nullHandle) {
        out.code = PLUGIN_ERR_NULL_HANDLE;
        out.text = "GenerateInitialCredential: pGSSCredHandle == NULL";
    } else if (userid.length > kMaxUserid) {
        out.code = PLUGIN_ERR_USERID;
        out.text = "GenerateInitialCredential: userid too long";
    } else if (password.length > kMaxPassword) {
        out.code = PLUGIN_ERR_PASSWORD;
        out.text = "GenerateInitialCredential: password too long";
    } else if (!fieldValue(userid, &out.credential.userid) ||
               !fieldValue(password, &out.credential.secret)) {
        // Reached when a field has a pointer and a negative length. The user ID may already be
        // filled in when the password is the one refused.
        out.code = PLUGIN_ERR_NO_MEMORY;
        out.text = "GenerateInitialCredential: malloc failed";
    } else {
        out.credential.kind = CRED_KIND_USERID_PASSWORD;
    }
    return out;
}

CredentialOutcome tokenCredential(int32_t kind, const HostString &token, bool nullHandle) {
    bool access = kind == CRED_KIND_ACCESS_TOKEN;
    CredentialOutcome out;
    if (nullHandle) {
        out.code = PLUGIN_ERR_NULL_HANDLE;
        out.text = access ? "GenerateInitialCredAccessToken: pGSSCredHandle == NULL"
                          : "GenerateInitialCredApiKey: pGSSCredHandle == NULL";
    } else if (token.length > kMaxToken) {
        // The limit is tested before the pointer, so a null token of length 9000 is too long, not
        // a failed malloc.
        out.code = PLUGIN_ERR_PASSWORD;
        out.text = access ? "GenerateInitialCredAccessToken: access token too long"
                          : "GenerateInitialCredApiKey: access token too long";
    } else if (token.length < 0 || (token.null && token.length > 0)) {
        // A null token with a positive length is refused like a negative length.
        out.code = PLUGIN_ERR_NO_MEMORY;
        out.text = access ? "GenerateInitialCredAccessToken: malloc failed"
                          : "GenerateInitialCredApiKey: malloc failed";
    } else {
        out.credential.kind = kind;
        out.credential.userid = std::string(1, '\0');
        // An empty token stays empty, so token() writes a secret length of 0; an empty password in
        // passwordCredential becomes one zero byte and a length of 1.
        out.credential.secret = token.length > 0 ? token.bytes : std::string();
    }
    return out;
}

int32_t principalNameCode(const HostString &name) {
    return name.null || name.length <= 0 ? PLUGIN_ERR_PRINCIPAL : PLUGIN_OK;
}

bool nameAccepted(const std::string &name) {
    // The name must end after these ten bytes or continue with a zero byte: "QELVUXauth" followed
    // by a zero and more bytes passes, "QELVUXauth2" does not.
    return name.size() >= 10 && name.compare(0, 10, kPrincipalName) == 0 &&
           (name.size() == 10 || name[10] == '\0');
}

// For kind k, secret "pw" and userid "bob" the words are 1, k, 2, 3, followed by "pwbob" and three
// zero bytes: 24 bytes in all. The closing zeros are counted in neither length.
std::string token(const Credential &credential) {
    std::string out;
    putWord(&out, 1);
    putWord(&out, static_cast<uint32_t>(credential.kind));
    putWord(&out, static_cast<uint32_t>(credential.secret.size()));
    putWord(&out, static_cast<uint32_t>(credential.userid.size()));
    out += credential.secret;
    out += credential.userid;
    out.append(3, '\0');
    return out;
}

std::string logLine(const char *message) {
    return std::string("QELVUXauth::kvrvux_gss_init_sec_context error: ") + message;
}

StatusOutcome displayStatus(OM_uint32 value, int32_t type, bool mechGiven) {
    StatusOutcome out;
    if (mechGiven) {
        out.major = GSS_S_BAD_MECH;
    } else if (value == 0) {
        // Zero is success whatever the type, even one that would otherwise give GSS_S_BAD_STATUS.
        out.delivers = true;
        out.text = kMinorTexts[0];
    } else if (type == GSS_C_GSS_CODE) {
        out.delivers = true;
        out.text = kMajorText;
    } else if (type != GSS_C_MECH_CODE) {
        out.major = GSS_S_BAD_STATUS;
    } else if (value > 8) {
        out.major = GSS_S_BAD_STATUS;
        out.writesMinor = true;
        out.minor = MINOR_NO_DESCRIPTION;
    } else {
        out.delivers = true;
        out.text = kMinorTexts[value];
    }
    return out;
}

}  // namespace qelvux::fuzz::model
