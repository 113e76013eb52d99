// SPDX-License-Identifier: Apache-2.0
// connection_run.cpp - the connection's steps in the host's order; the table and the stray log
// calls are looked at whatever happened before.
#include "child/connection_run.h"

#include "child/connection.h"
#include "child/log_capture.h"

namespace qelvux::authhost {

void runConnection(const ConnectionRequest &request, const SecretBytes &secret, RecordSink sink) {
    startLogCapture();
    Connection connection(request, sink);
    OM_uint32 finalMajor = GSS_S_FAILURE;
    bool usable = connection.load();
    if (usable && connection.delivered()) {
        if (connection.makeCredential(secret) && (!request.hasTarget || connection.makeName())) {
            finalMajor = connection.establishContext();
        }
        connection.releaseAll();
        connection.terminate();
    }
    connection.recheckTable("after the last call");
    connection.reportStrayLogs();
    connection.unload();
    connection.recheckTable("after the unload");
    connection.finish(usable ? finalMajor : GSS_S_FAILURE);
}

}  // namespace qelvux::authhost
