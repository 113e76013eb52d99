// SPDX-License-Identifier: Apache-2.0
// principal_names.cpp - ProcessServerPrincipalName and gss_release_name.
#include "principal_names.h"

#include <stdlib.h>

#include "byte_copy.h"
#include "status_codes.h"

using namespace qelvux::plugin;

extern "C" {

// Turns the server's principal name into a handle the host owns, and frees it again.
// ProcessServerPrincipalName copies nameLen bytes into a separately allocated block and stores the
// handle only once both it and the record exist; the name itself is checked later, in
// gss_init_sec_context.
int32_t ProcessServerPrincipalName(const char *name, int32_t nameLen, gss_name_t *pGSSName,
                                   const char **errorText, int32_t *errorTextLen) {
    clearErrorText(errorText, errorTextLen);
    if (name == nullptr || nameLen <= 0) {
        return PLUGIN_ERR_PRINCIPAL;
    }
    // Nowhere to put the handle: allocate nothing rather than leak it.
    if (pGSSName == nullptr) {
        return PLUGIN_ERR_NULL_HANDLE;
    }
    PrincipalNameRecord *record =
        static_cast<PrincipalNameRecord *>(malloc(sizeof(PrincipalNameRecord)));
    if (record != nullptr) {
        *record = PrincipalNameRecord{};
        record->length = nameLen;
        record->value = static_cast<char *>(malloc(static_cast<size_t>(nameLen)));
        // Dropping the record here lets both allocation failures leave through the single exit
        // below.
        if (record->value == nullptr) {
            free(record);
            record = nullptr;
        }
    }
    if (record == nullptr) {
        setErrorText(errorText, errorTextLen, &kErrorTexts[kPrincipalMallocFailed]);
        return PLUGIN_ERR_NO_MEMORY;
    }
    copyBytes(record->value, name, static_cast<size_t>(nameLen));
    *pGSSName = record;
    return PLUGIN_OK;
}

// A second release through the same variable finds null and still reports success.
OM_uint32 kvrvux_gss_release_name(OM_uint32 *, gss_name_t *name) {
    if (name == nullptr || *name == nullptr) {
        return GSS_S_COMPLETE;
    }
    // The bytes go first, since their pointer is read from the record.
    free((*name)->value);
    free(*name);
    *name = nullptr;
    return GSS_S_COMPLETE;
}

}  // extern "C"
