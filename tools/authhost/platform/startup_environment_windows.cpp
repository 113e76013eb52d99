// SPDX-License-Identifier: Apache-2.0
// startup_environment_windows.cpp - a Windows process inherits no signal dispositions, and a
// missing standard handle is null, which authhost's own files never take: nothing to mend.
#include "platform/startup_environment.h"

namespace qelvux::authhost {

void normaliseStartupEnvironment() {}

}  // namespace qelvux::authhost
