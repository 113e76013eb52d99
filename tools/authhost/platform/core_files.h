// SPDX-License-Identifier: Apache-2.0
// core_files.h - a crash of authhost itself, a SIGQUIT or an abort must not write the secret it
// holds into a core file, nor let another process of the same user read its memory.
#ifndef AUTHHOST_CORE_FILES_H
#define AUTHHOST_CORE_FILES_H

namespace qelvux::authhost {

// From here to the end of the process, which is never a debugger's (--in-process is): no core
// file, no reading of its memory by others. Inherited by the library's process.
void keepSecretsOutOfCoreFiles();

}  // namespace qelvux::authhost

#endif  // AUTHHOST_CORE_FILES_H
