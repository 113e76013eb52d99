// SPDX-License-Identifier: Apache-2.0
// json_output.h - the reports as one JSON document for scripts; the same facts as the text.
#ifndef AUTHHOST_JSON_OUTPUT_H
#define AUTHHOST_JSON_OUTPUT_H

#include <stdio.h>

#include "model/reports.h"

namespace qelvux::authhost {

void printRunJson(FILE *out, const RunReport &report, bool revealSecret);
void printDecodeJson(FILE *out, const DecodeReport &report, bool revealSecret);

}  // namespace qelvux::authhost

#endif  // AUTHHOST_JSON_OUTPUT_H
