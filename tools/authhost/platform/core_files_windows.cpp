// SPDX-License-Identifier: Apache-2.0
// core_files_windows.cpp - Windows writes no core file of its own accord: a crash dump is made
// only where error reporting is set up to collect one, which is the machine owner's choice, and
// the crash dialog is already off (the library's process). Nothing is changed.
#include "platform/core_files.h"

namespace qelvux::authhost {

void keepSecretsOutOfCoreFiles() {}

}  // namespace qelvux::authhost
