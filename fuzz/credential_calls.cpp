// SPDX-License-Identifier: Apache-2.0
// credential_calls.cpp - the three credential generators and gss_release_cred.
#include "credentials.h"
#include "fuzz_calls.h"
#include "fuzz_check.h"
#include "host_block.h"

namespace qelvux::fuzz {
namespace {

// The longest strings the fuzzing host builds: the limits, so that both sides of each are reached.
constexpr int32_t kMaxField = CLIENT_AUTH_MAX_USERID_LENGTH;
// kMaxField caps both the userid and the password in generateCredential, so it can only stand for
// both while the two limits are equal.
static_assert(CLIENT_AUTH_MAX_PASSWORD_LENGTH == kMaxField, "one field size for both");
constexpr int32_t kMaxToken = CLIENT_AUTH_MAX_TOKEN_LENGTH;

// A bit pattern that marks a variable as unwritten. A handle that still compares equal after a
// refused call was not written by it.
const gss_cred_id_t kUntouchedCred = reinterpret_cast<gss_cred_id_t>(kUntouched);
void *const kUntouchedInfo = reinterpret_cast<void *>(kUntouched);

// Records a new handle, or checks that a refused call left the host's variables alone.
void settle(Session &s, size_t slot, int32_t code, const model::CredentialOutcome &expected,
            gss_cred_id_t handle, bool nullHandle) {
    // Checked apart from the model: a code outside this set fails even if the model predicted the
    // same one.
    FUZZ_CHECK(code == PLUGIN_OK || code == PLUGIN_ERR_NULL_HANDLE || code == PLUGIN_ERR_USERID ||
                   code == PLUGIN_ERR_PASSWORD || code == PLUGIN_ERR_UNSUPPORTED ||
                   code == PLUGIN_ERR_NO_MEMORY,
               "a credential operation's code");
    FUZZ_CHECK(code == expected.code, "the model's code");
    if (code != PLUGIN_OK) {
        // With nullHandle the plug-in got no variable to write, so the caller's local says nothing
        // and is not compared.
        FUZZ_CHECK(nullHandle || handle == kUntouchedCred, "a refused call wrote the handle");
        return;
    }
    // The slot must already be empty: overwriting a live handle here would lose it, and it could
    // no longer be released.
    s.checkCredentialRecord(handle, expected.credential);
    s.credentials[slot].handle = handle;
    s.credentials[slot].credential = expected.credential;
}

}  // namespace

void generateCredential(Session &s) {
    size_t slot = s.in.pick(kSlots);
    // Emptied before the call, because settle stores a handle only on success. After a refusal the
    // slot stays empty.
    s.dropCredential(slot);
    model::HostString userid = s.hostString(kMaxField);
    model::HostString password = s.hostString(kMaxField);
    int32_t newPasswordLen = s.in.length();
    // True for bytes divisible by 16: 0x20 gives 32 % 16 = 0. An exhausted input reads as zero, so
    // it also takes this path.
    bool nullHandle = s.in.pick(16) == 0;
    bool withInitInfo = s.in.flag();
    HostBlock useridBlock(userid.bytes);
    HostBlock passwordBlock(password.bytes);

    gss_cred_id_t handle = kUntouchedCred;
    void *initInfo = kUntouchedInfo;
    // Text and length start out stale, so a plug-in that leaves either unset passes the leftovers
    // on to checkErrorText.
    const char *text = "stale";
    auto length = static_cast<int32_t>(s.in.word());
    // Stands in for the arguments that must have no effect. It points at a block of no bytes and
    // goes with arbitrary lengths, none of which the model is given.
    const char *ignored = static_cast<const char *>(untouchable());
    int32_t code = s.ops.GenerateInitialCredential(
        userid.null ? nullptr : useridBlock.data(), userid.length, ignored,
        static_cast<int32_t>(s.in.word()), static_cast<int32_t>(s.in.word()),
        password.null ? nullptr : passwordBlock.data(), password.length, ignored, newPasswordLen,
        untouchable(), untouchable(), nullHandle ? nullptr : &handle,
        withInitInfo ? &initInfo : nullptr, &text, &length);

    model::CredentialOutcome expected =
        model::passwordCredential(userid, password, newPasswordLen, nullHandle);
    s.checkErrorText(text, length, expected.text);
    // initInfo starts as kUntouchedInfo, so null here shows that the plug-in wrote it.
    FUZZ_CHECK(!withInitInfo || initInfo == nullptr, "initInfo comes back null");
    settle(s, slot, code, expected, handle, nullHandle);
}

// Takes the same path as generateCredential with a single secret; one flag decides which of two
// operations receives it.
void generateTokenCredential(Session &s) {
    size_t slot = s.in.pick(kSlots);
    s.dropCredential(slot);
    int32_t kind = s.in.flag() ? CRED_KIND_API_KEY : CRED_KIND_ACCESS_TOKEN;
    model::HostString token = s.hostString(kMaxToken);
    bool nullHandle = s.in.pick(16) == 0;
    bool withInitInfo = s.in.flag();
    HostBlock tokenBlock(token.bytes);

    gss_cred_id_t handle = kUntouchedCred;
    void *initInfo = kUntouchedInfo;
    const char *text = "stale";
    auto length = static_cast<int32_t>(s.in.word());
    // Both table entries have the same signature, so a single call below serves either kind.
    auto generate = kind == CRED_KIND_API_KEY ? s.ops.GenerateInitialCredApiKey
                                              : s.ops.GenerateInitialCredAccessToken;
    const char *ignored = static_cast<const char *>(untouchable());
    int32_t code =
        generate(token.null ? nullptr : tokenBlock.data(), token.length, ignored,
                 static_cast<int32_t>(s.in.word()), ignored, static_cast<int32_t>(s.in.word()),
                 static_cast<int32_t>(s.in.word()), nullHandle ? nullptr : &handle,
                 withInitInfo ? &initInfo : nullptr, &text, &length);

    model::CredentialOutcome expected = model::tokenCredential(kind, token, nullHandle);
    s.checkErrorText(text, length, expected.text);
    FUZZ_CHECK(!withInitInfo || initInfo == nullptr, "initInfo comes back null");
    // settle also accepts the codes of the password operation, so the two that do not belong to
    // tokens are ruled out here.
    FUZZ_CHECK(code != PLUGIN_ERR_USERID && code != PLUGIN_ERR_UNSUPPORTED,
               "a token operation's code");
    settle(s, slot, code, expected, handle, nullHandle);
}

void releaseCredential(Session &s) {
    if (s.in.pick(4) == 0) {
        OM_uint32 minor = kUntouchedMinor;
        // No variable at all is a different case from a variable holding no credential: it is
        // answered with GSS_S_NO_CRED, and minor_status must stay unwritten.
        FUZZ_CHECK(s.ops.gss_release_cred(&minor, nullptr) == GSS_S_NO_CRED,
                   "gss_release_cred without a variable");
        FUZZ_CHECK(minor == kUntouchedMinor, "minor_status untouched");
        return;
    }
    // Live or already released: both end COMPLETE with a null variable.
    s.dropCredential(s.in.pick(kSlots));
}

}  // namespace qelvux::fuzz
