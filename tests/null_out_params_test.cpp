// SPDX-License-Identifier: Apache-2.0
// null_out_params_test.cpp - a host that passes a null out-parameter gets a refusal or a skipped
// write, never a crash, and nothing of the call stays allocated.
#include <gtest/gtest.h>
#include <string.h>

#include "alloc_hooks.h"
#include "gss_handles.h"
#include "plugin_fixture.h"

using namespace qelvux::test;

namespace {

// Counts what the plug-in allocates during one test and checks none of it outlives the test.
class NullOutParameters : public ::testing::Test {
  protected:
    // An empty plan makes no allocation fail; arming just starts the tracking that TearDown
    // checks.
    void SetUp() override {
        qelvux::test::alloc_hooks::arm(qelvux::test::alloc_hooks::Plan{});
    }
    // Runs after the locals of the test body are destroyed, so what the Owned wrappers hold is
    // already released by then. A handle kept in a plain variable has to be released by the test
    // itself.
    void TearDown() override {
        EXPECT_EQ(qelvux::test::alloc_hooks::liveTrackedBlocks(), 0) << "blocks left allocated";
    }
};

// These constants are built at start-up, before SetUp arms the tracking, so they take no part in
// the counts.
const HostBytes kUser("alice");
const HostBytes kPassword("pa55word");
const HostBytes kOwnName("QELVUXauth");

TEST_F(NullOutParameters, EntryPointWithoutTableRefusesAndKeepsTheLogFunction) {
    // Version 2 is acceptable, so the missing table is what gets refused. The log function passed
    // is null too: had it been stored, the failure provoked below would have nowhere to report.
    EXPECT_EQ(plugin().init(2, nullptr, nullptr, nullptr, nullptr), PLUGIN_ERR_NULL_HANDLE);
    // The log function of the fixture's handshake must still be the one that gets lines.
    OwnedCredential credential = userPasswordCredential("alice", "pa55word");
    OwnedContext context;
    OwnedBuffer token;
    OM_uint32 minor = kMinorSentinel;
    // An input buffer that is present but empty makes a first call fail, whereas a null input
    // pointer is accepted. That gives the one failure whose log line is counted.
    gss_buffer_desc input = {0, nullptr};
    EXPECT_EQ(
        ops().gss_init_sec_context(&minor, credential.get(), context.out(), nullptr, nullptr, 0, 0,
                                   nullptr, &input, nullptr, token.out(), nullptr, nullptr),
        GSS_S_FAILURE);
    EXPECT_EQ(takeLogLines().size(), 1u);
}

TEST_F(NullOutParameters, ErrorTextPairMayBeNullOnEveryOperationThatWritesIt) {
    ClientAuthFunctionTable table;
    memset(&table, 0, sizeof table);
    // Passes captureLog, because this handshake succeeds and so replaces the library's log
    // function.
    EXPECT_EQ(plugin().init(2, &table, captureLog, nullptr, nullptr), PLUGIN_OK);
    // The table started as zeros, so one slot equal to the fixture's shows that it was filled even
    // without a place for the error text.
    EXPECT_EQ(table.GenerateInitialCredential, ops().GenerateInitialCredential);
    EXPECT_EQ(plugin().init(1, &table, captureLog, nullptr, nullptr), PLUGIN_ERR_VERSION);

    const ClientAuthFunctionTable &t = ops();
    EXPECT_EQ(t.ReleaseToken(nullptr, nullptr, nullptr), PLUGIN_OK);
    EXPECT_EQ(t.FreeInitInfo(nullptr, nullptr, nullptr), PLUGIN_OK);
    // The address of this variable serves as a non-null init info, which must be refused even with
    // nowhere to put the message.
    int32_t notInitInfo = 0;
    EXPECT_EQ(t.FreeInitInfo(&notInitInfo, nullptr, nullptr), PLUGIN_ERR_INIT_INFO);
    EXPECT_EQ(t.TerminatePlugin(nullptr, nullptr), PLUGIN_OK);

    gss_cred_id_t credential = nullptr;
    // A complete success with a null error pair. It makes a real credential, which has to be
    // released for TearDown to find nothing live.
    EXPECT_EQ(t.GenerateInitialCredential(kUser.data(), kUser.length(), nullptr, 0, 0,
                                          kPassword.data(), kPassword.length(), nullptr, 0, nullptr,
                                          nullptr, &credential, nullptr, nullptr, nullptr),
              PLUGIN_OK);
    // The release resets the handle to null, so the failing calls below start from an empty one.
    EXPECT_EQ(t.gss_release_cred(nullptr, &credential), GSS_S_COMPLETE);
    // Claims 1065 bytes for a buffer that holds the five of "alice", so the refusal has to rest on
    // the length, before the bytes are read.
    EXPECT_EQ(t.GenerateInitialCredential(kUser.data(), 1065, nullptr, 0, 0, kPassword.data(),
                                          kPassword.length(), nullptr, 0, nullptr, nullptr,
                                          &credential, nullptr, nullptr, nullptr),
              PLUGIN_ERR_USERID);
    // The length is one more than the 8192 bytes of the longest access token that the secrets
    // tests create successfully, and the pointer is null as well.
    EXPECT_EQ(t.GenerateInitialCredAccessToken(nullptr, 8193, nullptr, 0, nullptr, 0, 0,
                                               &credential, nullptr, nullptr, nullptr),
              PLUGIN_ERR_PASSWORD);
    // The key itself is acceptable, so the missing credential handle is the sole fault.
    EXPECT_EQ(t.GenerateInitialCredApiKey(kPassword.data(), kPassword.length(), nullptr, 0, nullptr,
                                          0, 0, nullptr, nullptr, nullptr, nullptr),
              PLUGIN_ERR_NULL_HANDLE);
    // Covers the release and both failing calls that were given this handle: none of them left a
    // value in it.
    EXPECT_EQ(credential, nullptr);

    gss_name_t name = nullptr;
    EXPECT_EQ(t.ProcessServerPrincipalName(nullptr, 0, &name, nullptr, nullptr),
              PLUGIN_ERR_PRINCIPAL);
    EXPECT_EQ(
        t.ProcessServerPrincipalName(kOwnName.data(), kOwnName.length(), &name, nullptr, nullptr),
        PLUGIN_OK);
    // Skips the minor status but must still free the name, or TearDown would find its block.
    EXPECT_EQ(t.gss_release_name(nullptr, &name), GSS_S_COMPLETE);
}

TEST_F(NullOutParameters, PrincipalNameWithoutHandleAllocatesNothing) {
    // Starts with stale values, so that clearing the pair on the refusal can be seen.
    qelvux::host::ErrorText error{"stale", 5};
    EXPECT_EQ(ops().ProcessServerPrincipalName(kOwnName.data(), kOwnName.length(), nullptr,
                                               &error.text, &error.length),
              PLUGIN_ERR_NULL_HANDLE);
    EXPECT_EQ(error.text, nullptr);
    EXPECT_EQ(error.length, 0);
    // Counts allocations made, not blocks still live, so a name that was allocated and then freed
    // again would fail here too.
    EXPECT_EQ(qelvux::test::alloc_hooks::allocationCount(), 0);
}

TEST_F(NullOutParameters, ContextFailuresWithoutMinorStatusStillFailAndLog) {
    OwnedCredential credential = userPasswordCredential("alice", "pa55word");
    const ClientAuthFunctionTable &t = ops();

    OwnedContext badInput;
    // Present but empty, which fails the first call; the null input of the next exchange is
    // accepted.
    gss_buffer_desc input = {0, nullptr};
    OwnedBuffer unused;
    EXPECT_EQ(t.gss_init_sec_context(nullptr, credential.get(), badInput.out(), nullptr, nullptr, 0,
                                     0, nullptr, &input, nullptr, unused.out(), nullptr, nullptr),
              GSS_S_FAILURE);

    OwnedContext done;
    OwnedBuffer token;
    EXPECT_EQ(t.gss_init_sec_context(nullptr, credential.get(), done.out(), nullptr, nullptr, 0, 0,
                                     nullptr, nullptr, nullptr, token.out(), nullptr, nullptr),
              GSS_S_COMPLETE);
    EXPECT_GT(token.get().length, 0u);
    // The context is already complete, so a further call fails. The output token is null as well,
    // yet the status is GSS_S_FAILURE and not the one for a missing buffer.
    EXPECT_EQ(t.gss_init_sec_context(nullptr, credential.get(), done.out(), nullptr, nullptr, 0, 0,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              GSS_S_FAILURE);
    // One line for each of the two failures; the call that completed logs nothing.
    EXPECT_EQ(takeLogLines().size(), 2u);
}

TEST_F(NullOutParameters, FirstCallWithoutOutputTokenRefusesAndKeepsNoContext) {
    OwnedCredential credential = userPasswordCredential("alice", "pa55word");
    // Covers the exchange that ends in one call and the mutual one that needs two. The cast gives
    // both list elements the same type, without which the list would not compile.
    for (OM_uint32 flags : {0u, static_cast<OM_uint32>(GSS_C_MUTUAL_FLAG)}) {
        // Named in each message: a SCOPED_TRACE would allocate while the fixture counts.
        gss_ctx_id_t context = nullptr;
        OM_uint32 minor = kMinorSentinel;
        EXPECT_EQ(
            ops().gss_init_sec_context(&minor, credential.get(), &context, nullptr, nullptr, flags,
                                       0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            GSS_S_CALL_INACCESSIBLE_WRITE)
            << "flags " << flags;
        // A plain handle is used rather than an owning wrapper, so a context kept by the library
        // would show here or as a live block in TearDown.
        EXPECT_EQ(context, nullptr) << "flags " << flags;
        EXPECT_EQ(minor, kMinorSentinel) << "flags " << flags;
    }
    // The second call of a mutual exchange makes no token, so it needs no buffer.
    OwnedContext context;
    OwnedBuffer token;
    OM_uint32 minor = kMinorSentinel;
    // Must be fatal, since the second call continues the context made here.
    ASSERT_EQ(ops().gss_init_sec_context(&minor, credential.get(), context.out(), nullptr, nullptr,
                                         GSS_C_MUTUAL_FLAG, 0, nullptr, nullptr, nullptr,
                                         token.out(), nullptr, nullptr),
              GSS_S_CONTINUE_NEEDED);
    EXPECT_EQ(ops().gss_init_sec_context(&minor, credential.get(), context.out(), nullptr, nullptr,
                                         GSS_C_MUTUAL_FLAG, 0, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr),
              GSS_S_COMPLETE);
    // Neither the refusals for the missing buffer nor the completed exchange logs, unlike the
    // calls that end in GSS_S_FAILURE.
    EXPECT_TRUE(takeLogLines().empty());
}

TEST_F(NullOutParameters, DisplayStatusSkipsMissingPlacesAndRefusesAMissingString) {
    const ClientAuthFunctionTable &t = ops();
    OM_uint32 minor = kMinorSentinel;
    // Non-zero, so that the reset to 0 by the next call can be seen.
    OM_uint32 context = 7;

    // The string buffer is missing too, but the unknown status 9 decides the result. The message
    // context is cleared even so.
    EXPECT_EQ(t.gss_display_status(nullptr, 9, GSS_C_MECH_CODE, nullptr, &context, nullptr),
              GSS_S_BAD_STATUS);
    EXPECT_EQ(context, 0u);

    OwnedBuffer text;
    EXPECT_EQ(t.gss_display_status(&minor, 5, GSS_C_MECH_CODE, nullptr, nullptr, text.out()),
              GSS_S_COMPLETE);
    // 23 characters and a terminating zero make 24. The explicit length is needed because a
    // std::string built from the bare literal would stop before that zero.
    EXPECT_EQ(bufferBytes(text.get()), std::string("Memory allocation error\0", 24));

    // Status 0 is valid, so here the missing string buffer is the only fault.
    EXPECT_EQ(t.gss_display_status(&minor, 0, GSS_C_GSS_CODE, nullptr, &context, nullptr),
              GSS_S_CALL_INACCESSIBLE_WRITE);
    EXPECT_EQ(minor, kMinorSentinel);
}

}  // namespace
