// SPDX-License-Identifier: Apache-2.0
// text_output.h - the report for people: one line per step with labelled details beneath, the
// decoded token and its hex dump, the result. Stable enough to grep.
#ifndef AUTHHOST_TEXT_OUTPUT_H
#define AUTHHOST_TEXT_OUTPUT_H

#include <stdio.h>

#include <string>

#include "model/reports.h"

namespace qelvux::authhost {

// The header and the steps not yet printed, flushed: called as the connection goes on.
void printRunProgress(FILE *out, const RunReport *report);
// Whatever printRunProgress has not printed yet, then the rest of the report.
void printRunText(FILE *out, const RunReport &report, bool revealSecret);
void printDecodeText(FILE *out, const DecodeReport &report, bool revealSecret);

// What ended the process, for people: "was killed by signal 11 (Segmentation fault)".
std::string describeProcessEnd(const RunReport &report);

}  // namespace qelvux::authhost

#endif  // AUTHHOST_TEXT_OUTPUT_H
