// SPDX-License-Identifier: Apache-2.0
// library_process_windows.cpp - on Windows the library still runs inside authhost: the report
// says so ("watched": false), and a crash or an exit there ends authhost with it.
#include <windows.h>

#include "library_process.h"

namespace qelvux::authhost {
namespace {

bool deliverInProcess(void *context, const SecretBytes &records) {
    feedRecords(static_cast<ReportAssembly *>(context), records.data(), records.size());
    return true;
}

}  // namespace

std::string signalDescription(int value) {
    char text[32];
    snprintf(text, sizeof text, "exception 0x%08x", static_cast<unsigned>(value));
    return text;
}

void runWatchedConnection(const ConnectionRequest &request, const SecretBytes &secret,
                          int timeoutSeconds, ReportAssembly *assembly) {
    assembly->report->timeoutSeconds = timeoutSeconds;
    assembly->report->connectionStarted = true;
    assembly->report->processEnd = ProcessEnd::kNotWatched;
    runConnection(request, secret, RecordSink{deliverInProcess, assembly});
}

}  // namespace qelvux::authhost
