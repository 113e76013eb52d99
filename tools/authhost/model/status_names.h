// SPDX-License-Identifier: Apache-2.0
// status_names.h - symbolic names for the plug-in's codes, GSS-API statuses and credential
// kinds, as the shared header spells them.
#ifndef AUTHHOST_STATUS_NAMES_H
#define AUTHHOST_STATUS_NAMES_H

#include <stdint.h>

#include <string>

#include "host_interface.h"

namespace qelvux::authhost {

// "PLUGIN_ERR_USERID"; "unknown plug-in code" for a value the interface does not define.
const char *pluginCodeName(int32_t code);

// "GSS_S_BAD_NAME"; "unknown major status" for other values.
const char *majorStatusName(OM_uint32 major);

// "MINOR_NO_MEMORY"; "unknown minor status" beyond 8.
const char *minorStatusName(OM_uint32 minor);

// The words the reports use: "PLUGIN_ERR_USERID (2)", "GSS_S_BAD_NAME (0x00020000)", "1 byte".
std::string pluginCodeText(int32_t code);
std::string majorStatusText(OM_uint32 major);
std::string bytesCount(uint64_t count);

// True for the routine and calling errors; GSS_S_CONTINUE_NEEDED alone is no error.
bool isGssError(OM_uint32 major);

// For people ("user ID and password") and for scripts ("userid-password"); null when unknown.
const char *credentialKindText(uint32_t kind);
const char *credentialKindKey(uint32_t kind);

}  // namespace qelvux::authhost

#endif  // AUTHHOST_STATUS_NAMES_H
