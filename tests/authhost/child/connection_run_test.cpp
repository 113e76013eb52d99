// SPDX-License-Identifier: Apache-2.0
// connection_run_test.cpp - a connection whose records can no longer be delivered (authhost is
// gone, the pipe is closed) stops there: no record is offered after the one that failed, and
// the library is not called on to make a credential no one will hear of.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.h"
#include "child/connection_run.h"
#include "child/step_wire.h"
#include "host_interface.h"

namespace {

using namespace qelvux::authhost;

struct CountingSink {
    size_t failAt = 0;  // the record that fails, 0 for none
    size_t offered = 0;
    std::string begun;  // the calls announced, one a line
};

bool deliverCounting(void *context, const SecretBytes &records) {
    auto *sink = static_cast<CountingSink *>(context);
    ++sink->offered;
    size_t offset = 0;
    WireRecord record;
    if (nextRecord(records.data(), records.size(), &offset, &record) == WireParse::kRecord &&
        record.tag == WireTag::kBegin) {
        sink->begun += decodeText(record) + "\n";
    }
    return sink->offered != sink->failAt;
}

struct SinkCase {
    const char *name;
    const char *library;
    size_t failAt;
};

const SinkCase kSinkCases[] = {
    {"MissingLibraryAtTheFirst", "/nonexistent/library.so", 1},
    {"MissingLibraryAtTheSecond", "/nonexistent/library.so", 2},
#if defined(QELVUX_PLUGIN_PATH)
    {"PluginAtTheFirst", QELVUX_PLUGIN_PATH, 1},
    // The init's step: the load is done, the credential is next.
    {"PluginAtTheThird", QELVUX_PLUGIN_PATH, 3},
#endif
};

void PrintTo(const SinkCase &row, std::ostream *out) {
    *out << row.name;
}

class UndeliveredRecords : public testing::TestWithParam<SinkCase> {};

TEST_P(UndeliveredRecords, EndTheConnection) {
    const SinkCase &row = GetParam();
    ConnectionRequest request;
    request.loadPath = row.library;
    request.pluginPath = row.library;
    request.kind = CRED_KIND_USERID_PASSWORD;
    request.user = "alice";
    SecretBytes secret("password", 8);

    CountingSink whole;
    runConnection(request, secret, RecordSink{deliverCounting, &whole});
    ASSERT_GT(whole.offered, row.failAt) << "the case fails no record";

    CountingSink failing;
    failing.failAt = row.failAt;
    runConnection(request, secret, RecordSink{deliverCounting, &failing});
    EXPECT_EQ(failing.offered, row.failAt) << "calls announced:\n" << failing.begun;
    EXPECT_EQ(failing.begun.find("GenerateInitialCredential"), std::string::npos) << failing.begun;
}

INSTANTIATE_TEST_SUITE_P(Connection, UndeliveredRecords, testing::ValuesIn(kSinkCases),
                         qelvux::test::CaseName());

}  // namespace
