// SPDX-License-Identifier: Apache-2.0
// fuzz_calls.h - one host call each, its arguments decoded from the input, its answer checked
// against the model.
#ifndef QELVUX_FUZZ_CALLS_H
#define QELVUX_FUZZ_CALLS_H

#include "fuzz_session.h"

namespace qelvux::fuzz {

void generateCredential(Session &s);
void generateTokenCredential(Session &s);
void releaseCredential(Session &s);
void processName(Session &s);
void releaseName(Session &s);
void initSecContext(Session &s);
void deleteSecContext(Session &s);
void releaseBuffer(Session &s);
void displayStatus(Session &s);
void trivialOperation(Session &s);
void callEntryPoint(Session &s);

}  // namespace qelvux::fuzz

#endif  // QELVUX_FUZZ_CALLS_H
