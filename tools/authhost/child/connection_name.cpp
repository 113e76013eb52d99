// SPDX-License-Identifier: Apache-2.0
// connection_name.cpp - the target name the context is asked for.
#include "child/connection.h"

namespace qelvux::authhost {

// The handle goes into handles_.name, which establishContext passes on and releaseAll releases.
bool Connection::makeName() {
    const std::string &target = request_.target;
    qelvux::host::ErrorText error;
    begin("ProcessServerPrincipalName");
    int32_t code = qelvux::host::processServerPrincipalName(
        plugin_, target.data(), static_cast<int32_t>(target.size()), &handles_.name, &error);
    Step step = pluginStep(
        "ProcessServerPrincipalName",
        std::string("target ") + kNamedHere + " (" + bytesCount(target.size()) + ")", code, error);
    step.named = target;
    // Any failure gets the hint here, while establishContext gives it only for GSS_S_BAD_NAME,
    // because this call deals with nothing but the name.
    if (step.failed) {
        addHint(&step, kOwnNameHint);
    }
    sendStep(step);
    return code == PLUGIN_OK;
}

}  // namespace qelvux::authhost
