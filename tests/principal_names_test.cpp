// SPDX-License-Identifier: Apache-2.0
// principal_names_test.cpp - ProcessServerPrincipalName and gss_release_name, through the table.
#include <gtest/gtest.h>
#include <stdint.h>

#include <string>

#include "case_name.h"
#include "plugin_fixture.h"
#include "principal_names.h"

using qelvux::test::HostBytes;
using qelvux::test::ops;

namespace {

// Exercises name handles through the shared function table, from the host's bytes to the release.
// Refused rows check that a bad pointer or length produces no handle, and accepted rows follow one
// handle through creation, copying and release. A separate test releases a handle variable in each
// of its states. Out-parameters start from marker values, so that one left alone can be told from
// one that was written; this handle value is such a marker and must not be dereferenced.
gss_name_t const kUntouchedName = reinterpret_cast<gss_name_t>(uintptr_t{0x5EED});

struct RefusedCase {
    const char *name;
    // Replaces just the pointer; the row's length is passed as it stands, so null is tried both
    // with 10 and with 0.
    bool nullPointer;
    int32_t length;
};

// GoogleTest finds this function through the row's type and prints the name instead of the raw
// bytes of the struct.
void PrintTo(const RefusedCase &row, std::ostream *out) {
    *out << row.name;
}

class RefusedPrincipalName : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedPrincipalName, YieldsPrincipalErrorWithoutTextOrHandle) {
    const RefusedCase &c = GetParam();
    const HostBytes name("QELVUXauth");
    gss_name_t handle = kUntouchedName;
    const char *text = "stale";
    int32_t length = 99;
    // Passes the row's length, not that of the buffer. All ten bytes of the name are there, so in
    // the rows with a real pointer the length alone is at fault.
    EXPECT_EQ(ops().ProcessServerPrincipalName(c.nullPointer ? nullptr : name.data(), c.length,
                                               &handle, &text, &length),
              PLUGIN_ERR_PRINCIPAL);
    // The stale pair is cleared but no message is given, so the return code is the whole report.
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(handle, kUntouchedName);
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedPrincipalName,
                         ::testing::Values(RefusedCase{"NullPointer", true, 10},
                                           RefusedCase{"NullPointerNoLength", true, 0},
                                           RefusedCase{"ZeroLength", false, 0},
                                           RefusedCase{"NegativeLength", false, -1},
                                           RefusedCase{"MostNegativeLength", false, INT32_MIN}),
                         qelvux::test::CaseName());

struct AcceptedCase {
    const char *name;
    // A std::string rather than a C string, so that a row can hold zero bytes.
    std::string bytes;
};

void PrintTo(const AcceptedCase &row, std::ostream *out) {
    *out << row.name;
}

class AcceptedPrincipalName : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedPrincipalName, IsCopiedExactlyForItsLength) {
    const HostBytes name(GetParam().bytes);
    gss_name_t handle = kUntouchedName;
    const char *text = "stale";
    int32_t length = 99;
    // Fatal, like the two handle checks below, because the handle is dereferenced afterwards.
    ASSERT_EQ(ops().ProcessServerPrincipalName(name.data(), name.length(), &handle, &text, &length),
              PLUGIN_OK);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(length, 0);
    ASSERT_NE(handle, kUntouchedName);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->length, name.length());
    // A different address shows that the name is a copy, so the host may reuse its buffer.
    EXPECT_NE(handle->value, name.data());
    // Compares by length, not up to a zero: the row with zeros inside has 6 + 1 + 4 + 1 = 12
    // bytes, and all of them must survive.
    EXPECT_EQ(std::string(handle->value, static_cast<size_t>(handle->length)), GetParam().bytes);

    OM_uint32 minor = 0x42;
    EXPECT_EQ(ops().gss_release_name(&minor, &handle), GSS_S_COMPLETE);
    EXPECT_EQ(handle, GSS_C_NO_NAME);
    EXPECT_EQ(minor, 0x42u);
}

// Any non-empty name is accepted here; whether it is the right target is decided later.
INSTANTIATE_TEST_SUITE_P(
    Table, AcceptedPrincipalName,
    ::testing::Values(AcceptedCase{"OwnName", "QELVUXauth"}, AcceptedCase{"OneByte", "Q"},
                      AcceptedCase{"OtherName", "someone-else@realm"},
                      AcceptedCase{"ZeroBytesInside", std::string("QELVUX\0auth\0", 12)},
                      AcceptedCase{"Long", std::string(5000, 'n')}),
    qelvux::test::CaseName());

TEST(ReleaseName, IsCompleteForEveryFormOfHandleVariableAndWritesNothing) {
    OM_uint32 minor = 0x42;
    EXPECT_EQ(ops().gss_release_name(&minor, nullptr), GSS_S_COMPLETE);
    gss_name_t handle = GSS_C_NO_NAME;
    EXPECT_EQ(ops().gss_release_name(&minor, &handle), GSS_S_COMPLETE);
    EXPECT_EQ(handle, GSS_C_NO_NAME);

    const HostBytes name("QELVUXauth");
    const char *text = nullptr;
    int32_t length = 0;
    ASSERT_EQ(ops().ProcessServerPrincipalName(name.data(), name.length(), &handle, &text, &length),
              PLUGIN_OK);
    EXPECT_EQ(ops().gss_release_name(&minor, &handle), GSS_S_COMPLETE);
    // The first release reset the variable to GSS_C_NO_NAME, so the second finds nothing to free
    // and still reports success.
    EXPECT_EQ(ops().gss_release_name(&minor, &handle), GSS_S_COMPLETE);
    EXPECT_EQ(handle, GSS_C_NO_NAME);
    EXPECT_EQ(minor, 0x42u);
}

}  // namespace
