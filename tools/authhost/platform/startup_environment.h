// SPDX-License-Identifier: Apache-2.0
// startup_environment.h - what authhost inherits from whoever started it, made what it relies
// on before anything else runs: cron, service managers and scripting languages hand over closed
// standard descriptors and changed signal dispositions, and neither may be blamed on the library.
#ifndef AUTHHOST_STARTUP_ENVIRONMENT_H
#define AUTHHOST_STARTUP_ENVIRONMENT_H

namespace qelvux::authhost {

// Called first in main. Where it cannot mend something it leaves it; the run then fails on it
// with the system's own error.
void normaliseStartupEnvironment();

}  // namespace qelvux::authhost

#endif  // AUTHHOST_STARTUP_ENVIRONMENT_H
