// SPDX-License-Identifier: Apache-2.0
// status_names.cpp - the name tables.
#include "model/status_names.h"

#include <stdio.h>

namespace qelvux::authhost {
namespace {

struct PluginCodeName {
    int32_t code;
    const char *name;
};

constexpr PluginCodeName kPluginCodes[] = {
    {PLUGIN_OK, "PLUGIN_OK"},
    {PLUGIN_ERR_NULL_HANDLE, "PLUGIN_ERR_NULL_HANDLE"},
    {PLUGIN_ERR_USERID, "PLUGIN_ERR_USERID"},
    {PLUGIN_ERR_PASSWORD, "PLUGIN_ERR_PASSWORD"},
    {PLUGIN_ERR_UNSUPPORTED, "PLUGIN_ERR_UNSUPPORTED"},
    {PLUGIN_ERR_NO_MEMORY, "PLUGIN_ERR_NO_MEMORY"},
    {PLUGIN_ERR_PRINCIPAL, "PLUGIN_ERR_PRINCIPAL"},
    {PLUGIN_ERR_VERSION, "PLUGIN_ERR_VERSION"},
    {PLUGIN_ERR_INIT_INFO, "PLUGIN_ERR_INIT_INFO"},
};
static_assert(sizeof kPluginCodes / sizeof kPluginCodes[0] == 9, "nine plug-in codes");

struct MajorStatusName {
    OM_uint32 major;
    const char *name;
};

constexpr MajorStatusName kMajorStatuses[] = {
    {GSS_S_COMPLETE, "GSS_S_COMPLETE"},     {GSS_S_CONTINUE_NEEDED, "GSS_S_CONTINUE_NEEDED"},
    {GSS_S_BAD_MECH, "GSS_S_BAD_MECH"},     {GSS_S_BAD_NAME, "GSS_S_BAD_NAME"},
    {GSS_S_BAD_STATUS, "GSS_S_BAD_STATUS"}, {GSS_S_NO_CRED, "GSS_S_NO_CRED"},
    {GSS_S_NO_CONTEXT, "GSS_S_NO_CONTEXT"}, {GSS_S_FAILURE, "GSS_S_FAILURE"},
};
static_assert(sizeof kMajorStatuses / sizeof kMajorStatuses[0] == 8, "eight major statuses");

constexpr const char *kMinorStatuses[] = {
    "MINOR_SUCCESS",          "MINOR_AUTH_FAILED",
    "MINOR_UNEXPECTED_TOKEN", "MINOR_MUTUAL_AUTH_FAILED",
    "MINOR_ILLEGAL_CALL",     "MINOR_NO_MEMORY",
    "MINOR_USER_FILE_ERROR",  "MINOR_NO_CREDENTIALS",
    "MINOR_NO_DESCRIPTION",
};
static_assert(sizeof kMinorStatuses / sizeof kMinorStatuses[0] == MINOR_NO_DESCRIPTION + 1,
              "one name per minor status");

struct KindName {
    const char *text;
    const char *key;
};

// Indexed by the kind's value.
constexpr KindName kKinds[] = {
    {"user ID and password", "userid-password"},
    {"API key", "api-key"},
    {"access token", "access-token"},
};
static_assert(CRED_KIND_USERID_PASSWORD == 0 && CRED_KIND_API_KEY == 1 &&
                  CRED_KIND_ACCESS_TOKEN == 2,
              "kinds are indexed by their value");
constexpr uint32_t kKindCount = sizeof kKinds / sizeof kKinds[0];

}  // namespace

const char *pluginCodeName(int32_t code) {
    for (const PluginCodeName &entry : kPluginCodes) {
        if (entry.code == code) {
            return entry.name;
        }
    }
    return "unknown plug-in code";
}

const char *majorStatusName(OM_uint32 major) {
    for (const MajorStatusName &entry : kMajorStatuses) {
        if (entry.major == major) {
            return entry.name;
        }
    }
    return "unknown major status";
}

const char *minorStatusName(OM_uint32 minor) {
    return minor <= MINOR_NO_DESCRIPTION ? kMinorStatuses[minor] : "unknown minor status";
}

bool isGssError(OM_uint32 major) {
    return (major & 0xFFFF0000u) != 0;
}

const char *credentialKindText(uint32_t kind) {
    return kind < kKindCount ? kKinds[kind].text : nullptr;
}

const char *credentialKindKey(uint32_t kind) {
    return kind < kKindCount ? kKinds[kind].key : nullptr;
}

std::string pluginCodeText(int32_t code) {
    return std::string(pluginCodeName(code)) + " (" + std::to_string(code) + ")";
}

std::string majorStatusText(OM_uint32 major) {
    char value[16];
    snprintf(value, sizeof value, "0x%08x", major);
    return std::string(majorStatusName(major)) + " (" + value + ")";
}

std::string bytesCount(uint64_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

}  // namespace qelvux::authhost
