// SPDX-License-Identifier: Apache-2.0
// run_outcome.h - what a connection's steps add up to: the outcome and its one-line message.
#ifndef AUTHHOST_RUN_OUTCOME_H
#define AUTHHOST_RUN_OUTCOME_H

#include "model/reports.h"

namespace qelvux::authhost {

// Sets report->result and report->message from how the library's process ended, the faults
// seen, the steps, the final major status of the exchange and the token.
void judgeRun(RunReport *report);

}  // namespace qelvux::authhost

#endif  // AUTHHOST_RUN_OUTCOME_H
