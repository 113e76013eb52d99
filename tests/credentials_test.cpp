// SPDX-License-Identifier: Apache-2.0
// credentials_test.cpp - the three credential generators and gss_release_cred, through the table.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "alloc_hooks.h"
#include "case_name.h"
#include "credentials.h"
#include "plugin_fixture.h"

using qelvux::test::HostBytes;
using qelvux::test::ops;

namespace {

// Stands in for the host's previous content of its variables; any write shows.
gss_cred_id_t const kUntouchedHandle = reinterpret_cast<gss_cred_id_t>(uintptr_t{0x5EED});
// Not null, so a call that clears the variable can be told from one that leaves it alone. It is
// only compared, never dereferenced.
void *const kStaleInitInfo = reinterpret_cast<void *>(uintptr_t{0xBEEF});
const char *const kStaleText = "stale";
// Ignored arguments get pointers that fault when read.
const char *const kPoison = qelvux::test::unreadable<const char *>();

// Selects the generator that call() runs. The tables use the short constants kUp, kAt and kAk for
// these values.
enum class Operation { kUseridPassword, kAccessToken, kApiKey };

// One call with the arguments a case gives; nullopt-like flags pick null pointers.
struct Call {
    // The tables fill this struct by position, so the order of the members matters. {kUp,
    // kUser1065.data(), 1065, nullptr, 0, 1, true} sets newPasswordLen to 1 and nullHandle to
    // true; a member inserted in the middle would shift every row.
    Operation operation = Operation::kUseridPassword;
    // Passed on only for kUseridPassword; the other two generators take no user ID.
    const char *userid = nullptr;
    int32_t useridLen = 0;
    const char *secret = nullptr;  // the password, access token or API key
    int32_t secretLen = 0;
    // A value above zero gets the call refused with PLUGIN_ERR_UNSUPPORTED, while zero and
    // negative values are ignored.
    int32_t newPasswordLen = 0;
    // Passes a null pointer in place of the handle variable, so Result::handle then keeps its
    // preset value whatever the generator does.
    bool nullHandle = false;
};

// The return code and the outputs as they stand after the call. After a success the handle belongs
// to the test, which has to give it to release().
struct Result {
    int32_t code;
    const char *text;
    int32_t length;
    gss_cred_id_t handle;
    void *initInfo;
};

// Runs one generator with every output preset to a stale value, so a test can tell "cleared" from
// "not written": a text length of 0 afterwards was stored by the call, since it began at 999.
Result call(const Call &c) {
    Result r{0, kStaleText, 999, kUntouchedHandle, kStaleInitInfo};
    gss_cred_id_t *handle = c.nullHandle ? nullptr : &r.handle;
    switch (c.operation) {
        case Operation::kUseridPassword:
            // The poisoned pointers travel with non-zero lengths where those are fixed, 3 here and
            // 5 below, so a generator cannot pass by skipping them as empty. The new password is
            // poisoned too: only its length may be looked at, even when that length causes the
            // refusal.
            r.code = ops().GenerateInitialCredential(
                c.userid, c.useridLen, kPoison, 3, 7, c.secret, c.secretLen, kPoison,
                c.newPasswordLen, kPoison, kPoison, handle, &r.initInfo, &r.text, &r.length);
            break;
        case Operation::kAccessToken:
            // userid, useridLen and newPasswordLen have no place in this signature, so rows for
            // access tokens and API keys leave them null or zero.
            r.code =
                ops().GenerateInitialCredAccessToken(c.secret, c.secretLen, kPoison, 5, kPoison, 5,
                                                     1, handle, &r.initInfo, &r.text, &r.length);
            break;
        case Operation::kApiKey:
            r.code = ops().GenerateInitialCredApiKey(c.secret, c.secretLen, kPoison, 5, kPoison, 5,
                                                     1, handle, &r.initInfo, &r.text, &r.length);
            break;
    }
    return r;
}

void release(gss_cred_id_t *handle) {
    OM_uint32 minor = 0;
    // A failing ASSERT_EQ leaves only this helper, and the calling test carries on. A test that
    // depends on the cleared handle has to check it itself.
    ASSERT_EQ(ops().gss_release_cred(&minor, handle), GSS_S_COMPLETE);
}

// The sizes sit on each limit and one past it: 1064 bytes for a user ID or password, 8192 for an
// access token or API key. The tables store raw pointers into these objects, so they have to live
// as long as the tests run.
const HostBytes kUser1065(1065, 'u');
const HostBytes kUser1064(1064, 'u');
const HostBytes kUser2000(2000, 'u');
const HostBytes kPassword1065(1065, 'p');
const HostBytes kPassword1064(1064, 'p');
const HostBytes kToken8192(8192, 't');
const HostBytes kToken8193(8193, 't');
const HostBytes kUser("alice");
const HostBytes kPassword("s3cret");

// One refused call with the exact code and text expected. The name doubles as the test name and as
// the printed form of the row.
struct FailureCase {
    const char *name;
    Call call;
    int32_t code;
    const char *text;  // null: no error text
};

// gtest finds this overload by argument-dependent lookup and prints the row's name in messages in
// place of the bytes of the struct.
void PrintTo(const FailureCase &row, std::ostream *out) {
    *out << row.name;
}

class CredentialFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(CredentialFailure, ReportsCodeAndTextAndLeavesTheHostsVariables) {
    const FailureCase &c = GetParam();
    qelvux::test::alloc_hooks::arm(qelvux::test::alloc_hooks::Plan{});
    Result r = call(c.call);
    qelvux::test::alloc_hooks::disarm();
    // Every refusal here, a negative length included, is decided before the record is built.
    EXPECT_EQ(qelvux::test::alloc_hooks::allocationCount(), 0);
    EXPECT_EQ(qelvux::test::alloc_hooks::liveTrackedBlocks(), 0);
    EXPECT_EQ(r.code, c.code);
    if (c.text == nullptr) {
        EXPECT_EQ(r.text, nullptr);
        EXPECT_EQ(r.length, 0);
    } else {
        ASSERT_NE(r.text, nullptr);
        EXPECT_EQ(std::string(r.text), c.text);
        EXPECT_EQ(r.length, static_cast<int32_t>(strlen(c.text)));
    }
    EXPECT_EQ(r.handle, kUntouchedHandle);
    EXPECT_EQ(r.initInfo, nullptr);
}

const Operation kUp = Operation::kUseridPassword;
const Operation kAt = Operation::kAccessToken;
const Operation kAk = Operation::kApiKey;

// Rows with several bad arguments pin the order of the checks: new password length, null handle,
// user ID length, password length. FurtherItemFirst breaks the first three at once and must still
// report PLUGIN_ERR_UNSUPPORTED. Negative lengths are reported as a failed allocation, not as too
// long. A null user ID with length 2000 is too long all the same, so the upper limit applies even
// without a pointer.
INSTANTIATE_TEST_SUITE_P(
    Table, CredentialFailure,
    ::testing::Values(
        FailureCase{"FurtherItemFirst",
                    {kUp, kUser1065.data(), 1065, nullptr, 0, 1, true},
                    PLUGIN_ERR_UNSUPPORTED,
                    nullptr},
        FailureCase{"FurtherItemAlone",
                    {kUp, kUser.data(), kUser.length(), kPassword.data(), kPassword.length(), 1},
                    PLUGIN_ERR_UNSUPPORTED,
                    nullptr},
        FailureCase{"NullHandleBeforeLengths",
                    {kUp, kUser1065.data(), 1065, kPassword1065.data(), 1065, 0, true},
                    PLUGIN_ERR_NULL_HANDLE,
                    "GenerateInitialCredential: pGSSCredHandle == NULL"},
        FailureCase{"UseridTooLong",
                    {kUp, kUser1065.data(), 1065, kPassword.data(), kPassword.length()},
                    PLUGIN_ERR_USERID,
                    "GenerateInitialCredential: userid too long"},
        FailureCase{"UseridTestedBeforePassword",
                    {kUp, kUser1065.data(), 1065, kPassword1065.data(), 1065},
                    PLUGIN_ERR_USERID,
                    "GenerateInitialCredential: userid too long"},
        FailureCase{"NullUseridTooLong",
                    {kUp, nullptr, 2000, kPassword.data(), kPassword.length()},
                    PLUGIN_ERR_USERID,
                    "GenerateInitialCredential: userid too long"},
        FailureCase{"PasswordTooLong",
                    {kUp, kUser.data(), kUser.length(), kPassword1065.data(), 1065},
                    PLUGIN_ERR_PASSWORD,
                    "GenerateInitialCredential: password too long"},
        FailureCase{"NegativeUseridLength",
                    {kUp, kUser.data(), -1, kPassword.data(), kPassword.length()},
                    PLUGIN_ERR_NO_MEMORY,
                    "GenerateInitialCredential: malloc failed"},
        FailureCase{"NegativePasswordLength",
                    {kUp, kUser.data(), kUser.length(), kPassword.data(), INT32_MIN},
                    PLUGIN_ERR_NO_MEMORY,
                    "GenerateInitialCredential: malloc failed"},
        FailureCase{"AccessTokenNullHandle",
                    {kAt, nullptr, 0, kToken8193.data(), 8193, 0, true},
                    PLUGIN_ERR_NULL_HANDLE,
                    "GenerateInitialCredAccessToken: pGSSCredHandle == NULL"},
        FailureCase{"AccessTokenTooLong",
                    {kAt, nullptr, 0, kToken8193.data(), 8193},
                    PLUGIN_ERR_PASSWORD,
                    "GenerateInitialCredAccessToken: access token too long"},
        FailureCase{"AccessTokenNegative",
                    {kAt, nullptr, 0, kToken8192.data(), -1},
                    PLUGIN_ERR_NO_MEMORY,
                    "GenerateInitialCredAccessToken: malloc failed"},
        FailureCase{"AccessTokenNullWithLength",
                    {kAt, nullptr, 0, nullptr, 16},
                    PLUGIN_ERR_NO_MEMORY,
                    "GenerateInitialCredAccessToken: malloc failed"},
        FailureCase{"ApiKeyNullHandle",
                    {kAk, nullptr, 0, kToken8192.data(), 8192, 0, true},
                    PLUGIN_ERR_NULL_HANDLE,
                    "GenerateInitialCredApiKey: pGSSCredHandle == NULL"},
        FailureCase{"ApiKeyTooLong",
                    {kAk, nullptr, 0, kToken8193.data(), 8193},
                    PLUGIN_ERR_PASSWORD,
                    "GenerateInitialCredApiKey: access token too long"},
        FailureCase{"ApiKeyNegative",
                    {kAk, nullptr, 0, kToken8192.data(), INT32_MIN},
                    PLUGIN_ERR_NO_MEMORY,
                    "GenerateInitialCredApiKey: malloc failed"},
        FailureCase{"ApiKeyNullWithLength",
                    {kAk, nullptr, 0, nullptr, 1},
                    PLUGIN_ERR_NO_MEMORY,
                    "GenerateInitialCredApiKey: malloc failed"}),
    qelvux::test::CaseName());

// Every negative length of every length argument with a real pointer, the small ones as well as
// the extremes: refused as an allocation failure, and nothing stays allocated.
TEST(CredentialNegativeLengths, EveryLengthArgumentIsRefusedAndAllocatesNothing) {
    const int32_t kLengths[] = {
        -1, -2, -3, -8, -64, -1064, -1065, -8192, -8193, INT32_MIN + 1, INT32_MIN};
    const HostBytes bytes(16, 'n');
    struct Argument {
        const char *name;
        Operation operation;
        bool secret;  // the length of the password or token, else of the user ID
        const char *text;
    };
    const Argument kArguments[] = {
        {"user ID", kUp, false, "GenerateInitialCredential: malloc failed"},
        {"password", kUp, true, "GenerateInitialCredential: malloc failed"},
        {"access token", kAt, true, "GenerateInitialCredAccessToken: malloc failed"},
        {"API key", kAk, true, "GenerateInitialCredApiKey: malloc failed"},
    };
    for (const Argument &argument : kArguments) {
        for (int32_t length : kLengths) {
            SCOPED_TRACE(testing::Message() << argument.name << " length " << length);
            Call c{argument.operation, bytes.data(), bytes.length(), bytes.data(), bytes.length()};
            (argument.secret ? c.secretLen : c.useridLen) = length;
            qelvux::test::alloc_hooks::arm(qelvux::test::alloc_hooks::Plan{});
            Result r = call(c);
            qelvux::test::alloc_hooks::disarm();
            EXPECT_EQ(r.code, PLUGIN_ERR_NO_MEMORY);
            ASSERT_NE(r.text, nullptr);
            EXPECT_EQ(std::string(r.text), argument.text);
            EXPECT_EQ(r.length, static_cast<int32_t>(strlen(argument.text)));
            EXPECT_EQ(r.handle, kUntouchedHandle);
            EXPECT_EQ(r.initInfo, nullptr);
            // Never a size: a negative length reaches no allocation at all.
            EXPECT_EQ(qelvux::test::alloc_hooks::allocationCount(), 0);
            EXPECT_EQ(qelvux::test::alloc_hooks::liveTrackedBlocks(), 0);
        }
    }
}

// One accepted call and the record it must produce.
struct RecordCase {
    const char *name;
    Call call;
    int32_t kind;
    // Held as std::string, not as a C string, so that zero bytes and the exact length are part of
    // the expectation.
    std::string userid;
    std::string secret;
};

void PrintTo(const RecordCase &row, std::ostream *out) {
    *out << row.name;
}

class CredentialRecordContent : public ::testing::TestWithParam<RecordCase> {};

TEST_P(CredentialRecordContent, HoldsExactCopiesAndClearsTheHostsOutputs) {
    const RecordCase &c = GetParam();
    Result r = call(c.call);
    ASSERT_EQ(r.code, PLUGIN_OK);
    EXPECT_EQ(r.text, nullptr);
    EXPECT_EQ(r.length, 0);
    EXPECT_EQ(r.initInfo, nullptr);
    // The handle is dereferenced next, so the test stops if it is still the preset value or null.
    ASSERT_NE(r.handle, kUntouchedHandle);
    ASSERT_NE(r.handle, nullptr);

    const CredentialRecord &record = *r.handle;
    EXPECT_EQ(record.kind, c.kind);
    // The lengths are asserted before the strings are built, because each string reads that many
    // bytes from the record and would run past the end of a shorter one.
    ASSERT_EQ(record.useridLen, static_cast<int32_t>(c.userid.size()));
    EXPECT_EQ(std::string(record.userid, c.userid.size()), c.userid);
    ASSERT_EQ(record.secretLen, static_cast<int32_t>(c.secret.size()));
    // Only an access token or API key can be empty here, since an empty password is stored as one
    // zero byte. With length 0, nothing is asked of the secret pointer.
    if (!c.secret.empty()) {
        EXPECT_EQ(std::string(record.secret, c.secret.size()), c.secret);
        // A private copy, not the host's buffer.
        EXPECT_NE(record.secret, c.call.secret);
    }
    // In the access token and API key rows the caller's user ID is null, so this also demands that
    // the record has a user ID block of its own.
    EXPECT_NE(record.userid, c.call.userid);
    release(&r.handle);
    EXPECT_EQ(r.handle, nullptr);
}

// What a record holds for a missing or empty user ID or password: length 1, not 0. It is built
// from a count and a character because std::string("\0") would be empty.
const std::string kZero(1, '\0');
// The explicit 5 keeps the bytes after the zero; without it the string would end at "ab".
const HostBytes kUserWithZero(std::string("ab\0cd", 5));
// Passed with lengths shorter than its contents: 3 must give "123", and 0 must count as empty
// although the pointer is valid.
const HostBytes kFiveBytes("12345");
const HostBytes kKey("key-bytes");

// Missing values are treated differently by kind. A null user ID becomes one zero byte whether its
// length is 5 or -4. A null access token is accepted only with length 0 and then stays empty; with
// length 16 it is refused in the table above. The rows at 1064 and 8192 bytes are the accepted
// side of the limits that the failure table exceeds by one.
INSTANTIATE_TEST_SUITE_P(
    Table, CredentialRecordContent,
    ::testing::Values(
        RecordCase{"Plain",
                   {kUp, kUser.data(), kUser.length(), kPassword.data(), kPassword.length()},
                   CRED_KIND_USERID_PASSWORD,
                   "alice",
                   "s3cret"},
        RecordCase{"BothAtTheLimit",
                   {kUp, kUser1064.data(), 1064, kPassword1064.data(), 1064},
                   CRED_KIND_USERID_PASSWORD,
                   kUser1064.str(),
                   kPassword1064.str()},
        RecordCase{"FurtherItemZeroOrNegativeIsIgnored",
                   {kUp, kUser.data(), kUser.length(), kPassword.data(), kPassword.length(), -1},
                   CRED_KIND_USERID_PASSWORD,
                   "alice",
                   "s3cret"},
        RecordCase{"EmptyUseridBecomesOneZeroByte",
                   {kUp, kUser.data(), 0, kPassword.data(), kPassword.length()},
                   CRED_KIND_USERID_PASSWORD,
                   kZero,
                   "s3cret"},
        RecordCase{"MissingUseridWithLengthBecomesOneZeroByte",
                   {kUp, nullptr, 5, kPassword.data(), kPassword.length()},
                   CRED_KIND_USERID_PASSWORD,
                   kZero,
                   "s3cret"},
        RecordCase{"MissingUseridWithNegativeLengthBecomesOneZeroByte",
                   {kUp, nullptr, -4, kPassword.data(), kPassword.length()},
                   CRED_KIND_USERID_PASSWORD,
                   kZero,
                   "s3cret"},
        RecordCase{"MissingPasswordBecomesOneZeroByte",
                   {kUp, kUser.data(), kUser.length(), nullptr, 0},
                   CRED_KIND_USERID_PASSWORD,
                   "alice",
                   kZero},
        RecordCase{"EmptyPasswordBecomesOneZeroByte",
                   {kUp, kUser.data(), kUser.length(), kFiveBytes.data(), 0},
                   CRED_KIND_USERID_PASSWORD,
                   "alice",
                   kZero},
        RecordCase{"ZeroBytesInsideAreCopied",
                   {kUp, kUserWithZero.data(), 5, kPassword.data(), kPassword.length()},
                   CRED_KIND_USERID_PASSWORD,
                   std::string("ab\0cd", 5),
                   "s3cret"},
        RecordCase{"OnlyTheGivenLengthIsCopied",
                   {kUp, kFiveBytes.data(), 3, kPassword.data(), 2},
                   CRED_KIND_USERID_PASSWORD,
                   "123",
                   "s3"},
        RecordCase{"AccessToken",
                   {kAt, nullptr, 0, kKey.data(), kKey.length()},
                   CRED_KIND_ACCESS_TOKEN,
                   kZero,
                   "key-bytes"},
        RecordCase{"AccessTokenAtTheLimit",
                   {kAt, nullptr, 0, kToken8192.data(), 8192},
                   CRED_KIND_ACCESS_TOKEN,
                   kZero,
                   kToken8192.str()},
        RecordCase{"EmptyAccessToken",
                   {kAt, nullptr, 0, kKey.data(), 0},
                   CRED_KIND_ACCESS_TOKEN,
                   kZero,
                   ""},
        RecordCase{"MissingEmptyAccessToken",
                   {kAt, nullptr, 0, nullptr, 0},
                   CRED_KIND_ACCESS_TOKEN,
                   kZero,
                   ""},
        RecordCase{"ApiKey",
                   {kAk, nullptr, 0, kKey.data(), kKey.length()},
                   CRED_KIND_API_KEY,
                   kZero,
                   "key-bytes"},
        RecordCase{"ApiKeyAtTheLimit",
                   {kAk, nullptr, 0, kToken8192.data(), 8192},
                   CRED_KIND_API_KEY,
                   kZero,
                   kToken8192.str()}),
    qelvux::test::CaseName());

// Both calls read the same host buffers, so a record shared between equal inputs would show up as
// equal handles or as a secret lost with the first release.
TEST(Credentials, EqualInputsGiveEqualButIndependentRecords) {
    Call c{kUp, kUser.data(), kUser.length(), kPassword.data(), kPassword.length()};
    Result a = call(c);
    Result b = call(c);
    ASSERT_EQ(a.code, PLUGIN_OK);
    ASSERT_EQ(b.code, PLUGIN_OK);
    EXPECT_NE(a.handle, b.handle);
    release(&a.handle);
    // The other handle is unaffected by the first release.
    EXPECT_EQ(std::string(b.handle->secret, 6), "s3cret");
    release(&b.handle);
}

// The generators are called directly because call() passes the address of Result::initInfo every
// time. The paths covered are an early refusal, a success of two generators and a refusal for
// length.
TEST(Credentials, NullInitInfoPointerIsAcceptedOnEveryPath) {
    const char *text = nullptr;
    int32_t length = 0;
    gss_cred_id_t handle = GSS_C_NO_CREDENTIAL;
    // The new password length of 1 gets this refused, so the handle stays empty and there is
    // nothing to release before the next call.
    EXPECT_EQ(ops().GenerateInitialCredential(kUser.data(), kUser.length(), nullptr, 0, 0,
                                              kPassword.data(), kPassword.length(), nullptr, 1,
                                              nullptr, nullptr, &handle, nullptr, &text, &length),
              PLUGIN_ERR_UNSUPPORTED);
    EXPECT_EQ(ops().GenerateInitialCredential(kUser.data(), kUser.length(), nullptr, 0, 0,
                                              kPassword.data(), kPassword.length(), nullptr, 0,
                                              nullptr, nullptr, &handle, nullptr, &text, &length),
              PLUGIN_OK);
    // Each success stores a new record in the same variable, so it has to be released before the
    // next call overwrites the only pointer to it.
    release(&handle);
    EXPECT_EQ(ops().GenerateInitialCredAccessToken(kPassword.data(), kPassword.length(), nullptr, 0,
                                                   nullptr, 0, 0, &handle, nullptr, &text, &length),
              PLUGIN_OK);
    release(&handle);
    // 8193 bytes is one over the limit, so no record is created and no release follows.
    EXPECT_EQ(ops().GenerateInitialCredApiKey(kToken8193.data(), kToken8193.length(), nullptr, 0,
                                              nullptr, 0, 0, &handle, nullptr, &text, &length),
              PLUGIN_ERR_PASSWORD);
}

// A null pointer to the variable is an error, but a variable holding GSS_C_NO_CREDENTIAL is
// released successfully. gss_delete_sec_context differs here and answers GSS_S_NO_CONTEXT to both
// forms.
TEST(ReleaseCred, AnswersEachFormOfHandleVariable) {
    OM_uint32 minor = 0x77;
    EXPECT_EQ(ops().gss_release_cred(&minor, nullptr), GSS_S_NO_CRED);

    gss_cred_id_t handle = GSS_C_NO_CREDENTIAL;
    EXPECT_EQ(ops().gss_release_cred(&minor, &handle), GSS_S_COMPLETE);
    EXPECT_EQ(handle, GSS_C_NO_CREDENTIAL);

    // Length 0 gives a valid record with an empty secret, so the release has to cope with having
    // no secret bytes.
    Result r = call(Call{kAt, nullptr, 0, kKey.data(), 0});
    ASSERT_EQ(r.code, PLUGIN_OK);
    EXPECT_EQ(ops().gss_release_cred(&minor, &r.handle), GSS_S_COMPLETE);
    EXPECT_EQ(r.handle, GSS_C_NO_CREDENTIAL);
    // The first release cleared the variable, so this one takes the empty-handle path and does not
    // reach the freed record.
    EXPECT_EQ(ops().gss_release_cred(&minor, &r.handle), GSS_S_COMPLETE);
    // Checked once for all the releases above: none of them stores a minor status, whatever they
    // return.
    EXPECT_EQ(minor, 0x77u);
}

}  // namespace
