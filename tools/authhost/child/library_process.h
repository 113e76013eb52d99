// SPDX-License-Identifier: Apache-2.0
// library_process.h - the library runs in a process of its own that authhost watches: a crash,
// an exit, a hang or a write to standard output there cannot end authhost or pass for its
// report. One file per platform.
#ifndef AUTHHOST_LIBRARY_PROCESS_H
#define AUTHHOST_LIBRARY_PROCESS_H

#include <string>

#include "child/connection_run.h"
#include "child/report_assembly.h"
#include "model/reports.h"

namespace qelvux::authhost {

// Runs the connection in a watched process, feeding its records into assembly as they come;
// ends it after timeoutSeconds. Sets how it ended and what it wrote in *assembly->report.
// Returns true in the parent. Where the watched process is a fork (POSIX) it also returns, with
// false, in the child once the connection is done: the child then leaves the way authhost
// does, through main, printing nothing, so that its memory is freed and checked as any
// process's.
bool runWatchedConnection(const ConnectionRequest &request, const SecretBytes &secret,
                          int timeoutSeconds, ReportAssembly *assembly);

#if defined(_WIN32)
// authhost.exe started as the library's process: argv[1] is kLibraryProcessArgument, argv[2]
// the inherited handle its records go to. Does not return.
constexpr char kLibraryProcessArgument[] = "--internal-library-process";
int libraryProcessMain(const char *reportHandle);
#endif

}  // namespace qelvux::authhost

#endif  // AUTHHOST_LIBRARY_PROCESS_H
