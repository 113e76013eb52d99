// SPDX-License-Identifier: Apache-2.0
// status_codes.h - the plug-in's constant vocabularies: error texts, minor-status texts and the
// log lines of gss_init_sec_context, each one table with its lengths pinned at compile time.
#ifndef QELVUX_PLUGIN_STATUS_CODES_H
#define QELVUX_PLUGIN_STATUS_CODES_H

#include <stddef.h>
#include <stdint.h>

#include "host_interface.h"

namespace qelvux::plugin {

// A constant text and its length in characters, terminating zero not counted.
struct Text {
    const char *chars;
    int32_t length;
};

template <size_t N>
constexpr Text literal(const char (&chars)[N]) {
    return Text{chars, static_cast<int32_t>(N - 1)};
}

// ---- error texts handed back through the error-text pair ----
enum ErrorTextId : int {
    kCredNullHandle,
    kCredUseridTooLong,
    kCredPasswordTooLong,
    kCredMallocFailed,
    kAccessTokenNullHandle,
    kAccessTokenTooLong,
    kAccessTokenMallocFailed,
    kApiKeyNullHandle,
    kApiKeyTooLong,
    kApiKeyMallocFailed,
    kPrincipalMallocFailed,
    kInitInfoNotNull,
    kErrorTextCount
};

inline constexpr Text kErrorTexts[] = {
    literal("GenerateInitialCredential: pGSSCredHandle == NULL"),
    literal("GenerateInitialCredential: userid too long"),
    literal("GenerateInitialCredential: password too long"),
    literal("GenerateInitialCredential: malloc failed"),
    literal("GenerateInitialCredAccessToken: pGSSCredHandle == NULL"),
    literal("GenerateInitialCredAccessToken: access token too long"),
    literal("GenerateInitialCredAccessToken: malloc failed"),
    literal("GenerateInitialCredApiKey: pGSSCredHandle == NULL"),
    // The API key operation shares the access token's wording; hosts match it byte for byte.
    literal("GenerateInitialCredApiKey: access token too long"),
    literal("GenerateInitialCredApiKey: malloc failed"),
    literal("ProcessServerPrincipalName: malloc failed"),
    literal("FreeInitInfo: initInfo != NULL"),
};
static_assert(sizeof(kErrorTexts) / sizeof(kErrorTexts[0]) == kErrorTextCount);
static_assert(kErrorTexts[kCredNullHandle].length == 49);
static_assert(kErrorTexts[kCredUseridTooLong].length == 42);
static_assert(kErrorTexts[kCredPasswordTooLong].length == 44);
static_assert(kErrorTexts[kCredMallocFailed].length == 40);
static_assert(kErrorTexts[kAccessTokenNullHandle].length == 54);
static_assert(kErrorTexts[kAccessTokenTooLong].length == 53);
static_assert(kErrorTexts[kAccessTokenMallocFailed].length == 45);
static_assert(kErrorTexts[kApiKeyNullHandle].length == 49);
static_assert(kErrorTexts[kApiKeyTooLong].length == 48);
static_assert(kErrorTexts[kApiKeyMallocFailed].length == 40);
static_assert(kErrorTexts[kPrincipalMallocFailed].length == 41);
static_assert(kErrorTexts[kInitInfoNotNull].length == 30);

// ---- minor-status texts, indexed by the minor status ----
inline constexpr Text kMinorStatusTexts[] = {
    literal("Operation completed successfully"),
    literal("Credential failed authenticaiton"),
    literal("Unexpected input token provided"),
    literal("Mutual authentication failure"),
    literal("Illegal call to gss_init/accept_sec_context"),
    literal("Memory allocation error"),
    literal("Error processing user definition file"),
    literal("No credentials provided"),
    literal("Error description not available"),
};
inline constexpr OM_uint32 kMinorStatusCount = MINOR_NO_DESCRIPTION + 1;
static_assert(sizeof(kMinorStatusTexts) / sizeof(kMinorStatusTexts[0]) == kMinorStatusCount);
static_assert(kMinorStatusTexts[MINOR_SUCCESS].length == 32);
static_assert(kMinorStatusTexts[MINOR_AUTH_FAILED].length == 32);
static_assert(kMinorStatusTexts[MINOR_UNEXPECTED_TOKEN].length == 31);
static_assert(kMinorStatusTexts[MINOR_MUTUAL_AUTH_FAILED].length == 29);
static_assert(kMinorStatusTexts[MINOR_ILLEGAL_CALL].length == 43);
static_assert(kMinorStatusTexts[MINOR_NO_MEMORY].length == 23);
static_assert(kMinorStatusTexts[MINOR_USER_FILE_ERROR].length == 37);
static_assert(kMinorStatusTexts[MINOR_NO_CREDENTIALS].length == 23);
static_assert(kMinorStatusTexts[MINOR_NO_DESCRIPTION].length == 31);

// ---- log lines of gss_init_sec_context ----
enum LogMessageId : int {
    kLogNullContextHandle,
    kLogNameMismatch,
    kLogNoCredentials,
    kLogInvalidContext,
    kLogBadInputToken,
    kLogCountTooHigh,
    kLogMessageCount
};

inline constexpr Text kLogMessages[] = {
    literal("kvrvux_gss_init_sec_context: context_handle == NULL"),
    literal("kvrvux_gss_init_sec_context: Principle name mismatch"),
    literal("kvrvux_gss_init_sec_context: No credentials"),
    literal("kvrvux_gss_init_sec_context: Invalid context handle"),
    literal("kvrvux_gss_init_sec_context: bad input_token"),
    literal("context count too high!"),
};
static_assert(sizeof(kLogMessages) / sizeof(kLogMessages[0]) == kLogMessageCount);

// A macro so that snprintf sees a literal and checks the format.
#define QELVUX_LOG_LINE_FORMAT "QELVUXauth::kvrvux_gss_init_sec_context error: %s"
inline constexpr char kLogLineFormat[] = QELVUX_LOG_LINE_FORMAT;
inline constexpr int32_t kLogLinePrefixLength = 47;
static_assert(sizeof(kLogLineFormat) - 1 - 2 == kLogLinePrefixLength);
static_assert(kLogLinePrefixLength + kLogMessages[kLogNullContextHandle].length == 98);
static_assert(kLogLinePrefixLength + kLogMessages[kLogNameMismatch].length == 99);
static_assert(kLogLinePrefixLength + kLogMessages[kLogNoCredentials].length == 90);
static_assert(kLogLinePrefixLength + kLogMessages[kLogInvalidContext].length == 98);
static_assert(kLogLinePrefixLength + kLogMessages[kLogBadInputToken].length == 91);
static_assert(kLogLinePrefixLength + kLogMessages[kLogCountTooHigh].length == 70);

inline constexpr Text kLogMallocFailure =
    literal("QELVUXauth::kvrvux_gss_init_sec_context: malloc failure");
static_assert(kLogMallocFailure.length == 55);

inline constexpr int32_t kLogLevel = 2;
inline constexpr size_t kLogLineBufferSize = 512;

// ---- the stored log function, the only process-wide state ----
void storeLogFunction(HostLogFunction log);

// Sends one formatted failure line, or nothing when the host handed over no log function.
void logFailure(LogMessageId message);

// Sends the fixed allocation-failure line.
void logMallocFailure();

// ---- the error-text pair ----
// A host that passes no place for the text simply gets none.
inline void setErrorText(const char **errorText, int32_t *errorTextLen, const Text *text) {
    if (errorText != nullptr) {
        *errorText = text != nullptr ? text->chars : nullptr;
    }
    if (errorTextLen != nullptr) {
        *errorTextLen = text != nullptr ? text->length : 0;
    }
}

// Minor statuses are advisory; a null place for one is skipped, not written.
inline void setMinorStatus(OM_uint32 *minor_status, OM_uint32 minor) {
    if (minor_status != nullptr) {
        *minor_status = minor;
    }
}

inline void clearErrorText(const char **errorText, int32_t *errorTextLen) {
    setErrorText(errorText, errorTextLen, nullptr);
}

}  // namespace qelvux::plugin

#endif  // QELVUX_PLUGIN_STATUS_CODES_H
