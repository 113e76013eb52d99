// SPDX-License-Identifier: Apache-2.0
// entry_test.cpp - loading, the version handshake, the table, the trivial operations and the
// export marker.
#include <gtest/gtest.h>
#include <limits.h>
#include <string.h>

#include <set>

#include "plugin_fixture.h"

using qelvux::test::captureLog;
using qelvux::test::ops;
using qelvux::test::plugin;
using qelvux::test::takeLogLines;

namespace {

// Drives the loaded library through its exported entry point and through the function table that
// the entry point fills. Handshake tests pass their own pattern-filled table, while the remaining
// calls go through the fixture's shared table from ops(). The log function is state held inside
// the library rather than in a table, so a test that installs another one has to put captureLog
// back before it ends. The stale text and length are preset into out-parameters, so that a pair
// the library cleared can be told from a pair it left alone.
const char *const kStaleText = "stale text from an earlier call";
constexpr int32_t kStaleLength = 12345;

// A call through this pointer is a real handshake. When it succeeds it also replaces the library's
// log function, so pass captureLog unless the test restores it afterwards.
kvrsecClientAuthPluginInitFn entryPoint() {
    return plugin().init;
}

// A table filled with a pattern, so that any write shows.
ClientAuthFunctionTable patternTable() {
    ClientAuthFunctionTable table;
    // Filling with 0xA5 leaves no null slot and no field equal to the 2 and 1 that a successful
    // handshake writes, so an unwritten field cannot pass for a filled one.
    memset(&table, 0xA5, sizeof table);
    return table;
}

TEST(Loading, EntryPointAndMarkerAreFoundByNameAndNothingElse) {
    EXPECT_NE(qelvux::host::pluginSymbol(plugin(), "kvrsecClientAuthPluginInit"), nullptr);
    // The marker is exported data, not a function: the address found is that of an int32_t and is
    // read, not called.
    auto *marker =
        static_cast<const int32_t *>(qelvux::host::pluginSymbol(plugin(), "sqlzThisIsAKVRLibrary"));
    // Must be fatal, because the next line dereferences the pointer.
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(*marker, 0);
    // These operations are reached through the table, not by symbol name. The last entry is a
    // control: it shows that a lookup of an unknown name does give null.
    for (const char *hidden : {"GenerateInitialCredential", "kvrvux_gss_init_sec_context",
                               "kvrvux_gss_release_cred", "QueryDefaultLogin", "bogus"}) {
        EXPECT_EQ(qelvux::host::pluginSymbol(plugin(), hidden), nullptr) << hidden;
    }
}

TEST(Loading, MissingLibraryIsReportedWithTheSystemsMessage) {
    qelvux::host::Plugin other;
    std::string error;
    EXPECT_FALSE(
        qelvux::host::loadPlugin("/nonexistent/QELVUXAUTH64.so", captureLog, &other, &error));
    // Just the path is looked for, since the rest of the loader's wording depends on the system.
    EXPECT_NE(error.find("/nonexistent/QELVUXAUTH64.so"), std::string::npos) << error;
    // A failed load must not leave a handle that a caller could take for a loaded library.
    EXPECT_EQ(other.library, nullptr);
}

struct VersionCase {
    int32_t version;
    // Also selects the table check: PLUGIN_OK expects a filled table, another code expects an
    // untouched one.
    int32_t expected;
};

class VersionHandshake : public ::testing::TestWithParam<VersionCase> {};

// What stays untouched on a refusal is the table. The text and length are reset on both paths.
TEST_P(VersionHandshake, AcceptsTwoAndAboveAndRefusesLowerWithoutTouchingAnything) {
    const VersionCase &c = GetParam();
    ClientAuthFunctionTable table = patternTable();
    // Taken before the call, so that a refused handshake can be compared byte for byte.
    const ClientAuthFunctionTable before = table;
    const char *text = kStaleText;
    int32_t length = kStaleLength;

    EXPECT_EQ(entryPoint()(c.version, &table, captureLog, &text, &length), c.expected);

    // Checked for both outcomes: a refused version clears the stale pair and supplies no message,
    // so the host learns the reason from the return code alone.
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(length, 0);
    if (c.expected == PLUGIN_OK) {
        // The table reports 2 even when the host asks for more: with INT32_MAX as the requested
        // version it is still 2.
        EXPECT_EQ(table.tableVersion, 2);
        EXPECT_EQ(table.pluginKind, 1);
        // A later fill gives the same table as the first.
        EXPECT_EQ(memcmp(&table, &ops(), sizeof table), 0);
    } else {
        EXPECT_EQ(memcmp(&table, &before, sizeof table), 0);
    }
}

// 2 and 1 sit on either side of the boundary. The negative rows need a signed comparison: read as
// unsigned, -1 would be a huge version and would be accepted.
INSTANTIATE_TEST_SUITE_P(Versions, VersionHandshake,
                         ::testing::Values(VersionCase{2, PLUGIN_OK}, VersionCase{3, PLUGIN_OK},
                                           VersionCase{INT32_MAX, PLUGIN_OK},
                                           VersionCase{1, PLUGIN_ERR_VERSION},
                                           VersionCase{0, PLUGIN_ERR_VERSION},
                                           VersionCase{-1, PLUGIN_ERR_VERSION},
                                           VersionCase{INT32_MIN, PLUGIN_ERR_VERSION}));

TEST(Table, HoldsFifteenDistinctOperations) {
    const ClientAuthFunctionTable &t = ops();
    // The slots have different function types, so they are cast to one pointer type to be counted
    // and compared together.
    const void *slots[] = {
        reinterpret_cast<const void *>(t.QueryDefaultLogin),
        reinterpret_cast<const void *>(t.GenerateInitialCredential),
        reinterpret_cast<const void *>(t.ProcessServerPrincipalName),
        reinterpret_cast<const void *>(t.ReleaseToken),
        reinterpret_cast<const void *>(t.ReleaseErrorText),
        reinterpret_cast<const void *>(t.FreeInitInfo),
        reinterpret_cast<const void *>(t.TerminatePlugin),
        reinterpret_cast<const void *>(t.gss_init_sec_context),
        reinterpret_cast<const void *>(t.gss_delete_sec_context),
        reinterpret_cast<const void *>(t.gss_display_status),
        reinterpret_cast<const void *>(t.gss_release_buffer),
        reinterpret_cast<const void *>(t.gss_release_cred),
        reinterpret_cast<const void *>(t.gss_release_name),
        reinterpret_cast<const void *>(t.GenerateInitialCredAccessToken),
        reinterpret_cast<const void *>(t.GenerateInitialCredApiKey),
    };
    std::set<const void *> distinct;
    for (size_t i = 0; i < sizeof slots / sizeof slots[0]; ++i) {
        EXPECT_NE(slots[i], nullptr) << "operation " << i + 1;
        distinct.insert(slots[i]);
    }
    // A set drops duplicates, so two slots wired to the same function would leave 14 here.
    EXPECT_EQ(distinct.size(), 15u);
}

// The slots must hold the operations their names promise: each answers in its own way.
TEST(Table, EachSlotAnswersAsItsOperation) {
    const ClientAuthFunctionTable &t = ops();
    const char *text = nullptr;
    int32_t length = 0;
    EXPECT_EQ(t.QueryDefaultLogin(nullptr, nullptr, nullptr, nullptr), PLUGIN_ERR_USERID);
    // The address of length doubles as an arbitrary non-null init info; being non-null is enough
    // for the refusal.
    EXPECT_EQ(t.FreeInitInfo(&length, &text, &length), PLUGIN_ERR_INIT_INFO);
    EXPECT_EQ(t.ReleaseErrorText(nullptr), PLUGIN_OK);
    OM_uint32 minor = 0;
    // The same null handle variable gives a different status from each of the next three
    // operations, which tells these slots apart.
    EXPECT_EQ(t.gss_release_cred(&minor, nullptr), GSS_S_NO_CRED);
    EXPECT_EQ(t.gss_release_name(&minor, nullptr), GSS_S_COMPLETE);
    EXPECT_EQ(t.gss_delete_sec_context(&minor, nullptr, nullptr), GSS_S_NO_CONTEXT);
    OM_uint32 context = 0;
    gss_buffer_desc text_buffer{0, nullptr};
    int dummy = 0;
    // The mechanism is merely the address of an int, so it matches no real mechanism and the call
    // must end in GSS_S_BAD_MECH.
    EXPECT_EQ(t.gss_display_status(&minor, 1, GSS_C_GSS_CODE, reinterpret_cast<gss_OID>(&dummy),
                                   &context, &text_buffer),
              GSS_S_BAD_MECH);
    gss_name_t name = GSS_C_NO_NAME;
    EXPECT_EQ(t.ProcessServerPrincipalName(nullptr, 1, &name, &text, &length),
              PLUGIN_ERR_PRINCIPAL);
    // The ninth argument is 1 where the successful calls in these tests pass 0. Its refusal comes
    // ahead of a complaint about the null user ID, password or handle.
    EXPECT_EQ(t.GenerateInitialCredential(nullptr, 0, nullptr, 0, 0, nullptr, 0, nullptr, 1,
                                          nullptr, nullptr, nullptr, nullptr, &text, &length),
              PLUGIN_ERR_UNSUPPORTED);
    // This operation and the API key one return the same code for a null handle, so the text,
    // which starts with the operation's name, is what tells the two slots apart.
    EXPECT_EQ(t.GenerateInitialCredAccessToken(nullptr, 0, nullptr, 0, nullptr, 0, 0, nullptr,
                                               nullptr, &text, &length),
              PLUGIN_ERR_NULL_HANDLE);
    EXPECT_STREQ(text, "GenerateInitialCredAccessToken: pGSSCredHandle == NULL");
    EXPECT_EQ(t.GenerateInitialCredApiKey(nullptr, 0, nullptr, 0, nullptr, 0, 0, nullptr, nullptr,
                                          &text, &length),
              PLUGIN_ERR_NULL_HANDLE);
    EXPECT_STREQ(text, "GenerateInitialCredApiKey: pGSSCredHandle == NULL");
    // Discards lines from earlier calls, so the count below belongs to the next call alone.
    takeLogLines();
    EXPECT_EQ(t.gss_init_sec_context(&minor, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr),
              GSS_S_NO_CONTEXT);
    EXPECT_EQ(takeLogLines().size(), 1u);
}

// Global because the log function's signature has no context argument through which a counter
// could be passed.
int32_t g_otherLogCalls = 0;
int32_t otherLog(int32_t, const char *, int32_t) {
    ++g_otherLogCalls;
    return 0;
}

// Makes a call that is bound to fail and to log one line, which reveals the log function currently
// installed. It goes through ops() although the handshakes below fill another table, because the
// log function is shared by the whole library.
void failOneContextCall() {
    OM_uint32 minor = 0;
    ops().gss_init_sec_context(&minor, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr);
}

TEST(StoredLogFunction, IsReplacedByALaterSuccessfulCallOnly) {
    ClientAuthFunctionTable table = patternTable();
    const char *text = nullptr;
    int32_t length = 0;
    takeLogLines();
    g_otherLogCalls = 0;

    // A refused handshake must not store its log function: the line still reaches captureLog and
    // otherLog is not called.
    ASSERT_EQ(entryPoint()(1, &table, otherLog, &text, &length), PLUGIN_ERR_VERSION);
    failOneContextCall();
    EXPECT_EQ(g_otherLogCalls, 0);
    EXPECT_EQ(takeLogLines().size(), 1u);

    // An accepted handshake switches the lines over completely: otherLog gets one and captureLog
    // none.
    ASSERT_EQ(entryPoint()(2, &table, otherLog, &text, &length), PLUGIN_OK);
    failOneContextCall();
    EXPECT_EQ(g_otherLogCalls, 1);
    EXPECT_TRUE(takeLogLines().empty());

    // Proves that a second replacement works and also restores the function that the other tests
    // count on.
    ASSERT_EQ(entryPoint()(2, &table, captureLog, &text, &length), PLUGIN_OK);
    failOneContextCall();
    EXPECT_EQ(g_otherLogCalls, 1);
    EXPECT_EQ(takeLogLines().size(), 1u);
}

TEST(TrivialOperations, QueryDefaultLoginRefusesAndTouchesNothing) {
    char userid[8] = "abcdefg";
    int32_t useridLen = 7;
    const char *text = kStaleText;
    int32_t length = kStaleLength;
    // Repeated to show that the answer does not depend on earlier calls.
    for (int call = 0; call < 3; ++call) {
        EXPECT_EQ(ops().QueryDefaultLogin(userid, &useridLen, &text, &length), PLUGIN_ERR_USERID)
            << "call " << call + 1;
    }
    EXPECT_STREQ(userid, "abcdefg");
    EXPECT_EQ(useridLen, 7);
    // Compares the pointer, not the characters. Unlike ReleaseToken, this operation leaves the
    // error pair as the host set it.
    EXPECT_EQ(text, kStaleText);
    EXPECT_EQ(length, kStaleLength);
}

TEST(TrivialOperations, ReleaseTokenClearsTheErrorTextAndLeavesItsArgument) {
    // A local array, not allocator memory, so the operation has to return PLUGIN_OK without
    // freeing or changing it.
    char token[] = "whatever the host passes";
    const char *text = kStaleText;
    int32_t length = kStaleLength;
    EXPECT_EQ(ops().ReleaseToken(token, &text, &length), PLUGIN_OK);
    EXPECT_STREQ(token, "whatever the host passes");
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(ops().ReleaseToken(nullptr, &text, &length), PLUGIN_OK);
}

TEST(TrivialOperations, ReleaseErrorTextFreesNothing) {
    const char *text = nullptr;
    int32_t length = 0;
    // The failure is provoked just to obtain a real error text to hand back.
    ASSERT_EQ(ops().FreeInitInfo(&length, &text, &length), PLUGIN_ERR_INIT_INFO);
    EXPECT_EQ(ops().ReleaseErrorText(text), PLUGIN_OK);
    // The text is a constant of the library and stays readable.
    EXPECT_STREQ(text, "FreeInitInfo: initInfo != NULL");
}

TEST(TrivialOperations, FreeInitInfoAcceptsOnlyNull) {
    const char *text = kStaleText;
    int32_t length = kStaleLength;
    EXPECT_EQ(ops().FreeInitInfo(nullptr, &text, &length), PLUGIN_OK);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(length, 0);

    char info[4] = {1, 2, 3, 4};
    EXPECT_EQ(ops().FreeInitInfo(info, &text, &length), PLUGIN_ERR_INIT_INFO);
    EXPECT_STREQ(text, "FreeInitInfo: initInfo != NULL");
    // Counts the characters without the terminating zero: 13 up to the colon, then 17 more.
    EXPECT_EQ(length, 30);
    // 1 + 2 + 3 + 4 = 10, so a refused block that had been wiped would show here.
    EXPECT_EQ(info[0] + info[1] + info[2] + info[3], 10);
}

TEST(TrivialOperations, TerminatePluginTearsNothingDown) {
    gss_cred_id_t credential = GSS_C_NO_CREDENTIAL;
    qelvux::host::ErrorText error;
    const qelvux::test::HostBytes user("user");
    const qelvux::test::HostBytes password("pw");
    // Made before termination, so that releasing it afterwards shows that handles outlive
    // TerminatePlugin.
    ASSERT_EQ(
        qelvux::host::generateCredential(plugin(), user.data(), user.length(), password.data(),
                                         password.length(), &credential, &error),
        PLUGIN_OK);

    const char *text = kStaleText;
    int32_t length = kStaleLength;
    EXPECT_EQ(ops().TerminatePlugin(&text, &length), PLUGIN_OK);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(length, 0);

    // An arbitrary value that the successful release must leave in place.
    OM_uint32 minor = 77;
    EXPECT_EQ(ops().gss_release_cred(&minor, &credential), GSS_S_COMPLETE);
    EXPECT_EQ(credential, GSS_C_NO_CREDENTIAL);
    EXPECT_EQ(minor, 77u);
    // Still usable afterwards: nothing was torn down.
    failOneContextCall();
    EXPECT_EQ(takeLogLines().size(), 1u);
}

}  // namespace
