// SPDX-License-Identifier: Apache-2.0
// connection_run.h - one connection through the plug-in, as the database client makes it: load,
// credential, target name, one or two gss_init_sec_context calls, the releases in the host's
// order (buffer, context, name, credential), TerminatePlugin, unload.
#ifndef AUTHHOST_CONNECTION_RUN_H
#define AUTHHOST_CONNECTION_RUN_H

#include "reports.h"
#include "secret_bytes.h"

namespace qelvux::authhost {

// report carries the request in (plug-in path, credential summary, target, mutual) and gets
// every step, the token and the result.
void runConnection(const SecretBytes &secret, RunReport *report);

}  // namespace qelvux::authhost

#endif  // AUTHHOST_CONNECTION_RUN_H
