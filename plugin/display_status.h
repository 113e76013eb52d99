// SPDX-License-Identifier: Apache-2.0
// display_status.h - status texts for the host.
#ifndef QELVUX_PLUGIN_DISPLAY_STATUS_H
#define QELVUX_PLUGIN_DISPLAY_STATUS_H

#include <stdint.h>

#include "host_interface.h"
#include "status_codes.h"

namespace qelvux::plugin {
// One text for every non-zero major status.
inline constexpr Text kMajorStatusText = literal("QELVUXauth plugin encounted an error");
static_assert(kMajorStatusText.length == 36);
}  // namespace qelvux::plugin

extern "C" {

OM_uint32 kvrvux_gss_display_status(OM_uint32 *minor_status, OM_uint32 status_value,
                                    int32_t status_type, gss_OID mech_type,
                                    OM_uint32 *message_context, gss_buffer_t status_string);

}  // extern "C"

#endif  // QELVUX_PLUGIN_DISPLAY_STATUS_H
