// SPDX-License-Identifier: Apache-2.0
// principal_names.h - name handles for the server's principal name.
#ifndef QELVUX_PLUGIN_PRINCIPAL_NAMES_H
#define QELVUX_PLUGIN_PRINCIPAL_NAMES_H

#include <stdint.h>

#include "host_interface.h"

// The record behind a gss_name_t.
struct PrincipalNameRecord {
    int32_t length;  // at least 1 in a record made by ProcessServerPrincipalName
    char *value;     // exactly length bytes, no terminator
};

namespace qelvux::plugin {
inline constexpr char kPrincipalName[] = "QELVUXauth";
inline constexpr int32_t kPrincipalNameLength = 10;
static_assert(sizeof(kPrincipalName) - 1 == kPrincipalNameLength);
}  // namespace qelvux::plugin

extern "C" {

int32_t ProcessServerPrincipalName(const char *name, int32_t nameLen, gss_name_t *pGSSName,
                                   const char **errorText, int32_t *errorTextLen);

OM_uint32 kvrvux_gss_release_name(OM_uint32 *minor_status, gss_name_t *name);

}  // extern "C"

#endif  // QELVUX_PLUGIN_PRINCIPAL_NAMES_H
