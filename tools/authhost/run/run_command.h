// SPDX-License-Identifier: Apache-2.0
// run_command.h - authhost without a command: gather the credential, run the connection, write
// --out, print the report.
#ifndef AUTHHOST_RUN_COMMAND_H
#define AUTHHOST_RUN_COMMAND_H

#include "cli/options.h"

namespace qelvux::authhost {

// The exit status.
int runCommand(const Options &options);

}  // namespace qelvux::authhost

#endif  // AUTHHOST_RUN_COMMAND_H
