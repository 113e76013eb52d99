// SPDX-License-Identifier: Apache-2.0
// report_delivery.cpp - where the report goes, and the closing complaint.
#include "output/report_delivery.h"

namespace qelvux::authhost {

FILE *reportStream(const Options &options) {
    if (options.quiet) {
        return nullptr;
    }
    return options.hasOutPath && options.outPath == "-" ? stderr : stdout;
}

int finishReport(const Options &options, FILE *out, Outcome outcome, const std::string &message) {
    if (out != nullptr) {
        fflush(out);
    }
    if (outcome != Outcome::kSuccess && !options.quiet) {
        fprintf(stderr, "authhost: %s\n", message.c_str());
    }
    return exitStatus(outcome);
}

}  // namespace qelvux::authhost
