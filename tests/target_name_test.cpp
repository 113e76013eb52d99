// SPDX-License-Identifier: Apache-2.0
// target_name_test.cpp - which target names gss_init_sec_context accepts, and the copy of the
// name a new context keeps.
#include <gtest/gtest.h>

#include <string>

#include "case_name.h"
#include "gss_handles.h"
#include "init_call.h"
#include "plugin_fixture.h"
#include "principal_names.h"
#include "security_context.h"
#include "token_model.h"

using namespace qelvux::test;
using namespace std::string_literals;

namespace {

// Feeds target names to the plug-in's first security-context call and checks both the verdict and
// the name bytes the new context holds. A table of rows drives the comparison test: an accepted
// row must yield a token and a whole copy of the name, a refused one no context and one log line.
// A second test runs through name lengths, and the last two make several calls on one context.
// Each test makes its credential first, then the name and the context, and passes them in one
// argument block that later calls change and reuse.
struct NameCase {
    const char *name;
    bool nullTarget;
    std::string bytes;  // as the host passes them to ProcessServerPrincipalName
    bool accepted;
};

// GoogleTest calls this when it prints a parameter, so a failure shows the row's name and not a
// dump of the struct.
void PrintTo(const NameCase &row, std::ostream *os) {
    *os << row.name;
}

// The s suffix makes std::string literals that keep their zero bytes. Without it ExactThenZero
// would end at the zero and repeat Exact. Accepted names are the ten letters alone or the ten
// letters with a zero as the eleventh byte, whatever follows it; ZeroInsideTheName is also ten
// bytes long but differs at the seventh.
const NameCase kNames[] = {
    {"NullTargetIsTheDefault", true, "", true},
    {"Exact", false, "QELVUXauth", true},
    {"ExactThenZero", false, "QELVUXauth\0"s, true},
    {"ExactThenZeroThenMore", false, "QELVUXauth\0xyz"s, true},
    {"ExactThenZeroThenZero", false, "QELVUXauth\0\0"s, true},
    {"FirstNineBytes", false, "QELVUXaut", false},
    {"FirstByte", false, "Q", false},
    {"FirstNineThenZero", false, "QELVUXaut\0"s, false},
    {"ZeroInsideTheName", false, "QELVUX\0uth"s, false},
    {"LowerCase", false, "qelvuxauth", false},
    {"UpperCase", false, "QELVUXAUTH", false},
    {"LastLetterCaseFlipped", false, "QELVUXautH", false},
    {"OneMoreLetter", false, "QELVUXauthX", false},
    {"TrailingBlank", false, "QELVUXauth ", false},
    {"LeadingLetter", false, "xQELVUXauth", false},
    {"ZeroFirst", false, "\0QELVUXauth"s, false},
    {"OtherNameOfTenBytes", false, "KVRSECauth", false},
    {"SingleZeroByte", false, "\0"s, false},
};

class TargetNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(TargetNames, AcceptedOrRefused) {
    const NameCase &row = GetParam();
    OwnedCredential credential = userPasswordCredential("user", "pw");
    OwnedName name;
    if (!row.nullTarget) {
        name = principalName(row.bytes);
        // Refused names must get a handle too: the refusal under test comes from the context call,
        // not from making the name.
        ASSERT_NE(name.get(), GSS_C_NO_NAME);
    }
    OwnedContext context;
    InitArgs args;
    args.credential = credential.get();
    args.context = context.out();
    args.target = name.get();
    InitOutputs outputs;
    OM_uint32 major = initSecContext(args, &outputs);
    // Stands before the branch because it holds for accepted and refused names alike.
    EXPECT_EQ(outputs.minor, kMinorSentinel);

    if (row.accepted) {
        EXPECT_EQ(major, GSS_S_COMPLETE);
        // Has to stop the test on failure, since the record is read through this pointer below.
        ASSERT_NE(context.get(), GSS_C_NO_CONTEXT);
        OwnedBuffer token(outputs.token);
        EXPECT_EQ(bufferBytes(token.get()), modelUserPasswordToken("user", "pw"));
        // The context keeps the name it was made for, every byte of it.
        std::string expected = row.nullTarget ? "QELVUXauth" : row.bytes;
        const ContextRecord &record = *context.get();
        // The length is asserted first because the next check reads that many bytes from the copy.
        // For ExactThenZeroThenMore it is 14: ten letters, the zero and xyz.
        ASSERT_EQ(record.targetNameLen, static_cast<int32_t>(expected.size()));
        EXPECT_EQ(std::string(record.targetNameCopy, expected.size()), expected);
        EXPECT_EQ(record.reserved, 0);
        EXPECT_EQ(record.reservedBuffer, nullptr);
        EXPECT_TRUE(loggedNothing());
    } else {
        // A refusal must leave nothing behind for the caller to release.
        EXPECT_EQ(major, GSS_S_BAD_NAME);
        EXPECT_EQ(context.get(), GSS_C_NO_CONTEXT);
        EXPECT_TRUE(outputs.tokenUntouched());
        EXPECT_TRUE(outputs.optionalOutputsUntouched());
        EXPECT_TRUE(loggedExactly(kLineNameMismatch));
    }
}

INSTANTIATE_TEST_SUITE_P(Comparison, TargetNames, ::testing::ValuesIn(kNames), CaseName());

// Accepted names of every length up to and past the short copies: both the name handle and the
// context hold every byte, the ones after the zero included.
TEST(TargetNameCopy, EveryLengthIsCopiedWhole) {
    OwnedCredential credential = accessTokenCredential("");
    // Eleven is the shortest name with a zero after the ten letters, so the first round adds no
    // filler.
    for (size_t length = 11; length <= 72; ++length) {
        SCOPED_TRACE(testing::Message() << "length " << length);
        std::string bytes = "QELVUXauth\0"s;
        for (size_t i = bytes.size(); i < length; ++i) {
            // The filler depends on the position, so a shifted or cut copy shows up: length 14
            // adds l, m and n for positions 11 to 13.
            bytes.push_back(static_cast<char>('a' + i % 26));
        }
        OwnedName name = principalName(bytes);
        ASSERT_NE(name.get(), GSS_C_NO_NAME);
        EXPECT_EQ(std::string(name.get()->value, static_cast<size_t>(name.get()->length)), bytes);
        OwnedContext context;
        InitArgs args;
        args.credential = credential.get();
        args.context = context.out();
        args.target = name.get();
        InitOutputs outputs;
        ASSERT_EQ(initSecContext(args, &outputs), GSS_S_COMPLETE);
        OwnedBuffer token(outputs.token);
        const ContextRecord &record = *context.get();
        ASSERT_EQ(record.targetNameLen, static_cast<int32_t>(length));
        EXPECT_EQ(std::string(record.targetNameCopy, length), bytes);
    }
    // Covers the log of all 62 rounds at once.
    EXPECT_TRUE(loggedNothing());
}

// The second call compares its own target name; the copy in the context plays no part.
TEST(TargetNameOnLaterCalls, IsComparedAfreshOnEveryCall) {
    OwnedCredential credential = apiKeyCredential("key");
    OwnedName longName = principalName("QELVUXauth\0tail"s);
    OwnedName refused = principalName("QELVUXauthX");
    OwnedContext context;
    InitArgs args;
    args.credential = credential.get();
    args.context = context.out();
    args.target = longName.get();
    // Mutual authentication keeps the context waiting after the first call, which is what makes
    // later calls possible.
    args.reqFlags = GSS_C_MUTUAL_FLAG;
    InitOutputs first;
    ASSERT_EQ(initSecContext(args, &first), GSS_S_CONTINUE_NEEDED);
    OwnedBuffer token(first.token);

    args.target = refused.get();
    InitOutputs second;
    EXPECT_EQ(initSecContext(args, &second), GSS_S_BAD_NAME);
    // The refused call must not use up the context: its count stays at 1 and the third call can
    // still complete it.
    EXPECT_EQ(contextCount(context.get()), 1);
    EXPECT_TRUE(loggedExactly(kLineNameMismatch));

    // Neither the default name nor a freshly made handle need match the first call's name.
    args.target = GSS_C_NO_NAME;
    InitOutputs third;
    EXPECT_EQ(initSecContext(args, &third), GSS_S_COMPLETE);
    EXPECT_EQ(contextCount(context.get()), -1);
    // Ten letters, the zero and the four of tail: the first call's copy is still there after a
    // call without a name.
    EXPECT_EQ(context.get()->targetNameLen, 15);
    EXPECT_TRUE(loggedNothing());
}

// The context copies the name: the name handle may go before the context does.
TEST(TargetNameOnLaterCalls, NameHandleMayBeReleasedBeforeTheSecondCall) {
    OwnedCredential credential = accessTokenCredential("tok");
    OwnedName name = ownName();
    OwnedContext context;
    InitArgs args;
    args.credential = credential.get();
    args.context = context.out();
    args.target = name.get();
    args.reqFlags = GSS_C_MUTUAL_FLAG;
    InitOutputs first;
    ASSERT_EQ(initSecContext(args, &first), GSS_S_CONTINUE_NEEDED);
    OwnedBuffer token(first.token);
    // From here args.target holds a released handle, so it must be replaced before the next call.
    releaseHandle(name.out());

    OwnedName again = ownName();
    args.target = again.get();
    InitOutputs second;
    EXPECT_EQ(initSecContext(args, &second), GSS_S_COMPLETE);
    EXPECT_EQ(std::string(context.get()->targetNameCopy, 10), "QELVUXauth");
}

}  // namespace
