// SPDX-License-Identifier: Apache-2.0
// display_status_test.cpp - gss_display_status: every row of its decision table, in the order
// the tests are made, with the buffer lengths that count the terminating zero.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "alloc_hooks.h"
#include "case_name.h"
#include "gss_handles.h"
#include "plugin_fixture.h"

using namespace qelvux::test;

namespace {

constexpr OM_uint32 kMessageContextSeed = 0x12345678u;
constexpr uint64_t kStringSentinelLength = 55;
char g_stringSentinelByte = 's';
gss_OID_desc g_someMechanism = {9, nullptr};

struct StatusCase {
    const char *name;
    bool namedMechanism;
    int32_t type;
    OM_uint32 value;
    OM_uint32 major;
    const char *text;  // null: status_string not written
    uint64_t length;   // characters plus the terminating zero
    OM_uint32 minor;   // kMinorSentinel: not written
};

void PrintTo(const StatusCase &row, std::ostream *os) {
    *os << row.name;
}

constexpr const char *kMajorText = "QELVUXauth plugin encounted an error";
constexpr const char *kSuccessText = "Operation completed successfully";

const StatusCase kCases[] = {
    // A named mechanism is refused before anything else is looked at.
    {"MechanismWithZero", true, GSS_C_GSS_CODE, 0, GSS_S_BAD_MECH, nullptr, 0, kMinorSentinel},
    {"MechanismWithMechCode", true, GSS_C_MECH_CODE, 5, GSS_S_BAD_MECH, nullptr, 0, kMinorSentinel},
    {"MechanismWithMechCodeOutOfRange", true, GSS_C_MECH_CODE, 9, GSS_S_BAD_MECH, nullptr, 0,
     kMinorSentinel},
    {"MechanismWithOtherType", true, 7, 99, GSS_S_BAD_MECH, nullptr, 0, kMinorSentinel},
    // A zero status is success whatever its type.
    {"ZeroGssCode", false, GSS_C_GSS_CODE, 0, GSS_S_COMPLETE, kSuccessText, 33, kMinorSentinel},
    {"ZeroMechCode", false, GSS_C_MECH_CODE, 0, GSS_S_COMPLETE, kSuccessText, 33, kMinorSentinel},
    {"ZeroTypeZero", false, 0, 0, GSS_S_COMPLETE, kSuccessText, 33, kMinorSentinel},
    {"ZeroTypeThree", false, 3, 0, GSS_S_COMPLETE, kSuccessText, 33, kMinorSentinel},
    {"ZeroTypeNegative", false, -1, 0, GSS_S_COMPLETE, kSuccessText, 33, kMinorSentinel},
    {"ZeroTypeLowest", false, INT32_MIN, 0, GSS_S_COMPLETE, kSuccessText, 33, kMinorSentinel},
    // Every non-zero major status gets the one text.
    {"GssContinueNeeded", false, GSS_C_GSS_CODE, GSS_S_CONTINUE_NEEDED, GSS_S_COMPLETE, kMajorText,
     37, kMinorSentinel},
    {"GssFailure", false, GSS_C_GSS_CODE, GSS_S_FAILURE, GSS_S_COMPLETE, kMajorText, 37,
     kMinorSentinel},
    {"GssBadName", false, GSS_C_GSS_CODE, GSS_S_BAD_NAME, GSS_S_COMPLETE, kMajorText, 37,
     kMinorSentinel},
    {"GssValueOfAMinorStatus", false, GSS_C_GSS_CODE, 5, GSS_S_COMPLETE, kMajorText, 37,
     kMinorSentinel},
    {"GssValueAboveEight", false, GSS_C_GSS_CODE, 9, GSS_S_COMPLETE, kMajorText, 37,
     kMinorSentinel},
    {"GssHighest", false, GSS_C_GSS_CODE, 0xFFFFFFFFu, GSS_S_COMPLETE, kMajorText, 37,
     kMinorSentinel},
    // Mechanism statuses 1 to 8 index the minor-status texts.
    {"Mech1", false, GSS_C_MECH_CODE, 1, GSS_S_COMPLETE, "Credential failed authenticaiton", 33,
     kMinorSentinel},
    {"Mech2", false, GSS_C_MECH_CODE, 2, GSS_S_COMPLETE, "Unexpected input token provided", 32,
     kMinorSentinel},
    {"Mech3", false, GSS_C_MECH_CODE, 3, GSS_S_COMPLETE, "Mutual authentication failure", 30,
     kMinorSentinel},
    {"Mech4", false, GSS_C_MECH_CODE, 4, GSS_S_COMPLETE,
     "Illegal call to gss_init/accept_sec_context", 44, kMinorSentinel},
    {"Mech5", false, GSS_C_MECH_CODE, 5, GSS_S_COMPLETE, "Memory allocation error", 24,
     kMinorSentinel},
    {"Mech6", false, GSS_C_MECH_CODE, 6, GSS_S_COMPLETE, "Error processing user definition file",
     38, kMinorSentinel},
    {"Mech7", false, GSS_C_MECH_CODE, 7, GSS_S_COMPLETE, "No credentials provided", 24,
     kMinorSentinel},
    {"Mech8", false, GSS_C_MECH_CODE, 8, GSS_S_COMPLETE, "Error description not available", 32,
     kMinorSentinel},
    // Above 8, compared unsigned: no text, minor status 8.
    {"Mech9", false, GSS_C_MECH_CODE, 9, GSS_S_BAD_STATUS, nullptr, 0, MINOR_NO_DESCRIPTION},
    {"Mech100", false, GSS_C_MECH_CODE, 100, GSS_S_BAD_STATUS, nullptr, 0, MINOR_NO_DESCRIPTION},
    {"MechTopBit", false, GSS_C_MECH_CODE, 0x80000000u, GSS_S_BAD_STATUS, nullptr, 0,
     MINOR_NO_DESCRIPTION},
    {"MechHighest", false, GSS_C_MECH_CODE, 0xFFFFFFFFu, GSS_S_BAD_STATUS, nullptr, 0,
     MINOR_NO_DESCRIPTION},
    // Any other type with a non-zero status: refused, nothing written.
    {"TypeZero", false, 0, 5, GSS_S_BAD_STATUS, nullptr, 0, kMinorSentinel},
    {"TypeThree", false, 3, 5, GSS_S_BAD_STATUS, nullptr, 0, kMinorSentinel},
    {"TypeNegative", false, -1, 1, GSS_S_BAD_STATUS, nullptr, 0, kMinorSentinel},
    {"TypeHighestValueAboveEight", false, INT32_MAX, 9, GSS_S_BAD_STATUS, nullptr, 0,
     kMinorSentinel},
};

class DisplayStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(DisplayStatus, ResultTextAndOutParameters) {
    const StatusCase &row = GetParam();
    OM_uint32 minor = kMinorSentinel;
    OM_uint32 messageContext = kMessageContextSeed;
    gss_buffer_desc text = {kStringSentinelLength, &g_stringSentinelByte};

    qelvux::test::alloc_hooks::arm(qelvux::test::alloc_hooks::Plan{});
    EXPECT_EQ(ops().gss_display_status(&minor, row.value, row.type,
                                       row.namedMechanism ? &g_someMechanism : GSS_C_NO_OID,
                                       &messageContext, &text),
              row.major);
    qelvux::test::alloc_hooks::disarm();
    EXPECT_EQ(messageContext, 0u);
    EXPECT_EQ(minor, row.minor);
    if (row.text == nullptr) {
        EXPECT_EQ(text.length, kStringSentinelLength);
        EXPECT_EQ(text.value, &g_stringSentinelByte);
        EXPECT_EQ(qelvux::test::alloc_hooks::allocationCount(), 0);
        return;
    }
    OwnedBuffer owned(text);
    ASSERT_NE(owned.get().value, nullptr);
    ASSERT_EQ(owned.get().length, row.length);
    ASSERT_EQ(strlen(row.text) + 1, row.length);
    // The block is as long as the host is told, not a byte shorter.
    EXPECT_EQ(qelvux::test::alloc_hooks::trackedSize(owned.get().value), row.length);
    // The block holds the text and its terminating zero, and the length counts both.
    EXPECT_EQ(bufferBytes(owned.get()), std::string(row.text, row.length));
}

// A host may pass one variable for the minor status and the message context: the context's 0 is
// stored last, after any minor status, on every path.
TEST_P(DisplayStatus, OneVariableForMinorStatusAndContextEndsZero) {
    const StatusCase &row = GetParam();
    OM_uint32 shared = kMessageContextSeed;
    OwnedBuffer text;
    EXPECT_EQ(ops().gss_display_status(&shared, row.value, row.type,
                                       row.namedMechanism ? &g_someMechanism : GSS_C_NO_OID,
                                       &shared, text.out()),
              row.major);
    EXPECT_EQ(shared, 0u);
}

// The same when the text's block cannot be allocated and minor status 5 is stored.
TEST(DisplayStatusBuffers, OneVariableEndsZeroWhenTheTextCannotBeAllocated) {
    OM_uint32 shared = kMessageContextSeed;
    gss_buffer_desc text = {kStringSentinelLength, &g_stringSentinelByte};
    qelvux::test::alloc_hooks::arm(qelvux::test::alloc_hooks::Plan{1, false});
    EXPECT_EQ(ops().gss_display_status(&shared, 5, GSS_C_MECH_CODE, GSS_C_NO_OID, &shared, &text),
              GSS_S_FAILURE);
    qelvux::test::alloc_hooks::disarm();
    ASSERT_EQ(qelvux::test::alloc_hooks::failedCount(), 1);
    EXPECT_EQ(shared, 0u);
    EXPECT_EQ(text.length, 0u);
    EXPECT_EQ(text.value, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, DisplayStatus, ::testing::ValuesIn(kCases), CaseName());

// Each call hands out a block of its own, so two texts can be held and released separately.
TEST(DisplayStatusBuffers, EveryCallAllocatesAFreshBlock) {
    OM_uint32 minor = kMinorSentinel;
    OM_uint32 messageContext = 0;
    OwnedBuffer first;
    OwnedBuffer second;
    ASSERT_EQ(ops().gss_display_status(&minor, 4, GSS_C_MECH_CODE, GSS_C_NO_OID, &messageContext,
                                       first.out()),
              GSS_S_COMPLETE);
    ASSERT_EQ(ops().gss_display_status(&minor, 4, GSS_C_MECH_CODE, GSS_C_NO_OID, &messageContext,
                                       second.out()),
              GSS_S_COMPLETE);
    EXPECT_NE(first.get().value, second.get().value);
    static_cast<char *>(first.get().value)[0] = 'X';
    EXPECT_EQ(bufferBytes(second.get()),
              std::string("Illegal call to gss_init/accept_sec_context\0", 44));
}

}  // namespace
