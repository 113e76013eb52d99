// SPDX-License-Identifier: Apache-2.0
// security_context.cpp - gss_init_sec_context, gss_delete_sec_context and gss_release_buffer.
#include "security_context.h"

#include <stdlib.h>
#include <string.h>

#include "auth_token.h"
#include "byte_copy.h"
#include "credentials.h"
#include "principal_names.h"
#include "secure_wipe.h"
#include "status_codes.h"

namespace qelvux::plugin {
namespace {

// The server's name must read "QELVUXauth" up to its first zero byte or its length, whichever
// comes first; case counts.
bool isOwnPrincipalName(const PrincipalNameRecord &name) {
    // The length test must come first: the bytes carry no terminator, and memcmp reads 10 of them.
    if (name.length < kPrincipalNameLength ||
        memcmp(name.value, kPrincipalName, static_cast<size_t>(kPrincipalNameLength)) != 0) {
        return false;
    }
    // Byte 10 exists only in a longer name, hence the order of the two tests. "QELVUXauth"
    // followed by a zero and one more byte, length 12, passes; "QELVUXauth2", length 11, does not.
    return name.length == kPrincipalNameLength || name.value[kPrincipalNameLength] == '\0';
}

// Takes a non-null record; either inner pointer may be null, which free accepts. The record goes
// last because the pointers are read from it.
void freeContext(ContextRecord *context) {
    free(context->targetNameCopy);
    free(context->reservedBuffer);
    free(context);
}

// Returns null with nothing left allocated when either malloc fails. A fresh record has
// contextCount 0, which sends gss_init_sec_context into its first step.
ContextRecord *newContext(const PrincipalNameRecord &target) {
    ContextRecord *context = static_cast<ContextRecord *>(malloc(sizeof(ContextRecord)));
    if (context == nullptr) {
        return nullptr;
    }
    *context = ContextRecord{};
    context->targetNameLen = target.length;
    context->targetNameCopy = static_cast<char *>(malloc(static_cast<size_t>(target.length)));
    if (context->targetNameCopy == nullptr) {
        free(context);
        return nullptr;
    }
    copyBytes(context->targetNameCopy, target.value, static_cast<size_t>(target.length));
    return context;
}

// Touches output_token only once the token is written, so a failed malloc leaves the host's buffer
// as it was. The host returns the block through kvrvux_gss_release_buffer, which wipes it.
bool makeToken(const CredentialRecord &credential, gss_buffer_t output_token) {
    size_t size = authTokenSize(credential);
    unsigned char *block = static_cast<unsigned char *>(malloc(size));
    if (block == nullptr) {
        return false;
    }
    writeAuthToken(credential, block);
    output_token->value = block;
    output_token->length = size;
    return true;
}

OM_uint32 fail(LogMessageId message, OM_uint32 major) {
    logFailure(message);
    return major;
}

OM_uint32 failWithMinor(LogMessageId message, OM_uint32 major, OM_uint32 *minor_status,
                        OM_uint32 minor) {
    setMinorStatus(minor_status, minor);
    return fail(message, major);
}

OM_uint32 failNoMemory(OM_uint32 *minor_status) {
    setMinorStatus(minor_status, MINOR_NO_MEMORY);
    logMallocFailure();
    return GSS_S_FAILURE;
}

}  // namespace
}  // namespace qelvux::plugin

using namespace qelvux::plugin;

extern "C" {

// Advances the exchange by one step, chosen by contextCount. The first call creates the context
// and emits the token; with GSS_C_MUTUAL_FLAG a second call is needed to complete it. The handle,
// name and credential checks come before any access to the context, so a call they refuse leaves
// its count unchanged.
OM_uint32 kvrvux_gss_init_sec_context(OM_uint32 *minor_status, gss_cred_id_t initiator_cred_handle,
                                      gss_ctx_id_t *context_handle, gss_name_t target_name,
                                      gss_OID mech_type, OM_uint32 req_flags, OM_uint32 time_req,
                                      gss_channel_bindings_t, gss_buffer_t input_token,
                                      gss_OID *actual_mech_type, gss_buffer_t output_token,
                                      OM_uint32 *ret_flags, OM_uint32 *time_rec) {
    // Stands in for a null target_name, so that newContext has a name to copy.
    static constexpr PrincipalNameRecord kDefaultTarget = {kPrincipalNameLength,
                                                           const_cast<char *>(kPrincipalName)};

    if (context_handle == nullptr) {
        return fail(kLogNullContextHandle, GSS_S_NO_CONTEXT);
    }
    const PrincipalNameRecord &target = target_name != nullptr ? *target_name : kDefaultTarget;
    if (target_name != nullptr && !isOwnPrincipalName(target)) {
        return fail(kLogNameMismatch, GSS_S_BAD_NAME);
    }
    if (initiator_cred_handle == nullptr) {
        return fail(kLogNoCredentials, GSS_S_BAD_NAME);
    }

    ContextRecord *context = *context_handle;
    if (context == nullptr) {
        context = newContext(target);
        if (context == nullptr) {
            return failNoMemory(minor_status);
        }
        *context_handle = context;
    } else if (context->contextCount == 0) {
        // A context from an earlier call that stands at 0 is refused here, which leaves case 0
        // below to new ones. The refusal moves it to 1.
        context->contextCount += 1;
        return fail(kLogInvalidContext, GSS_S_NO_CONTEXT);
    }

    OM_uint32 major = GSS_S_COMPLETE;
    switch (context->contextCount) {
        case 0:
            // Only a context made by this very call gets here.
            if (input_token != nullptr) {
                // The new context stays in *context_handle with its count at 1, so the host still
                // has to delete it, unlike after the two failures below.
                context->contextCount += 1;
                return failWithMinor(kLogBadInputToken, GSS_S_FAILURE, minor_status,
                                     MINOR_UNEXPECTED_TOKEN);
            }
            // No buffer to carry the token: the context this call made goes again.
            if (output_token == nullptr) {
                freeContext(context);
                *context_handle = nullptr;
                return GSS_S_CALL_INACCESSIBLE_WRITE;
            }
            if (!makeToken(*initiator_cred_handle, output_token)) {
                freeContext(context);
                *context_handle = nullptr;
                return failNoMemory(minor_status);
            }
            // The shared increment after the switch turns 0 into 1, awaiting the second call, or
            // -2 into -1, completed.
            if ((req_flags & GSS_C_MUTUAL_FLAG) != 0) {
                major = GSS_S_CONTINUE_NEEDED;
            } else {
                context->contextCount = -2;
            }
            break;
        case 1:
            // The server's reply is not examined: the second call only completes the context.
            context->contextCount = -2;
            break;
        default:
            // A completed context comes in at -1 and leaves at 0, so the next call on it is
            // refused before the switch.
            context->contextCount += 1;
            return failWithMinor(kLogCountTooHigh, GSS_S_FAILURE, minor_status, MINOR_ILLEGAL_CALL);
    }
    context->contextCount += 1;

    // Reached on success only: the requested mechanism, flags and time are echoed as given, and
    // failed calls leave these places unwritten.
    if (actual_mech_type != nullptr) {
        *actual_mech_type = mech_type;
    }
    if (ret_flags != nullptr) {
        *ret_flags = req_flags;
    }
    if (time_rec != nullptr) {
        *time_rec = time_req;
    }
    return major;
}

// Deleting twice through one variable yields GSS_S_NO_CONTEXT the second time, since the first
// call nulls it.
OM_uint32 kvrvux_gss_delete_sec_context(OM_uint32 *, gss_ctx_id_t *context_handle,
                                        gss_buffer_t output_token) {
    if (context_handle == nullptr || *context_handle == nullptr) {
        return GSS_S_NO_CONTEXT;
    }
    freeContext(*context_handle);
    *context_handle = nullptr;
    // There is never a deletion token for the server.
    if (output_token != nullptr) {
        output_token->length = 0;
        output_token->value = nullptr;
    }
    return GSS_S_COMPLETE;
}

OM_uint32 kvrvux_gss_release_buffer(OM_uint32 *, gss_buffer_t buffer) {
    if (buffer == nullptr || buffer->length == 0 || buffer->value == nullptr) {
        return GSS_S_COMPLETE;
    }
    // The buffer may hold a token, and with it a secret.
    wipeAndFree(buffer->value, static_cast<size_t>(buffer->length));
    // An emptied buffer makes a repeated release return early rather than free the block twice.
    buffer->value = nullptr;
    buffer->length = 0;
    return GSS_S_COMPLETE;
}

}  // extern "C"
