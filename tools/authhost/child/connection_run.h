// SPDX-License-Identifier: Apache-2.0
// connection_run.h - one connection through the plug-in, as the database client makes it: load,
// init, credential, target name, one or two gss_init_sec_context calls, the releases in the
// host's order (buffer, context, name, credential), TerminatePlugin, unload. It runs where the
// library runs (the watched process, or authhost itself with --in-process) and says what it saw
// as step_wire records, each handed to the sink as soon as it is known.
#ifndef AUTHHOST_CONNECTION_RUN_H
#define AUTHHOST_CONNECTION_RUN_H

#include <stdint.h>

#include <string>

#include "secret/secret_bytes.h"

namespace qelvux::authhost {

struct ConnectionRequest {
    std::string loadPath;    // what the loader is handed
    std::string pluginPath;  // what messages call it
    uint32_t kind = 0;       // CRED_KIND_*
    std::string user;
    bool hasTarget = false;
    std::string target;
    bool mutual = false;
};

struct RecordSink {
    // False when the records can no longer be delivered; the run then stops.
    bool (*deliver)(void *context, const SecretBytes &records);
    void *context;
};

void runConnection(const ConnectionRequest &request, const SecretBytes &secret, RecordSink sink);

}  // namespace qelvux::authhost

#endif  // AUTHHOST_CONNECTION_RUN_H
