// SPDX-License-Identifier: Apache-2.0
// report_delivery.h - the one tail of run and decode: print the report where it belongs, flush,
// and complain on standard error when the outcome is not a success.
#ifndef AUTHHOST_REPORT_DELIVERY_H
#define AUTHHOST_REPORT_DELIVERY_H

#include <stdio.h>

#include <string>

#include "model/exit_codes.h"
#include "model/options.h"

namespace qelvux::authhost {

// Standard output; standard error when the raw token takes standard output (--out -); null
// with --quiet.
FILE *reportStream(const Options &options);

// Flushes out (null: nothing was printed) and names a failure on standard error; returns the
// exit status.
int finishReport(const Options &options, FILE *out, Outcome outcome, const std::string &message);

// Prints a run or decode report with print, then finishes it.
template <typename Report>
int deliverReport(const Options &options, const Report &report,
                  void (*print)(FILE *, const Report &, bool)) {
    FILE *out = reportStream(options);
    if (out != nullptr) {
        print(out, report, options.revealSecret);
    }
    return finishReport(options, out, report.result, report.message);
}

}  // namespace qelvux::authhost

#endif  // AUTHHOST_REPORT_DELIVERY_H
