// SPDX-License-Identifier: Apache-2.0
// security_context.h - the security context and its step counter, the token buffer's release.
#ifndef QELVUX_PLUGIN_SECURITY_CONTEXT_H
#define QELVUX_PLUGIN_SECURITY_CONTEXT_H

#include <stdint.h>

#include "host_interface.h"

// The record behind a gss_ctx_id_t. It keeps no pointer to the credential, the name or the token.
struct ContextRecord {
    int32_t reserved;
    void *reservedBuffer;  // owned; always null today, freed with the record when set
    int32_t targetNameLen;
    char *targetNameCopy;  // exactly targetNameLen bytes
    // -1 completed, 1 awaiting the second call of a mutual exchange, 0 only while being made;
    // calls on a completed context cycle it through 0 and 1 (see gss_init_sec_context).
    int32_t contextCount;
};

extern "C" {

OM_uint32 kvrvux_gss_init_sec_context(OM_uint32 *minor_status, gss_cred_id_t initiator_cred_handle,
                                      gss_ctx_id_t *context_handle, gss_name_t target_name,
                                      gss_OID mech_type, OM_uint32 req_flags, OM_uint32 time_req,
                                      gss_channel_bindings_t input_chan_bindings,
                                      gss_buffer_t input_token, gss_OID *actual_mech_type,
                                      gss_buffer_t output_token, OM_uint32 *ret_flags,
                                      OM_uint32 *time_rec);

OM_uint32 kvrvux_gss_delete_sec_context(OM_uint32 *minor_status, gss_ctx_id_t *context_handle,
                                        gss_buffer_t output_token);

OM_uint32 kvrvux_gss_release_buffer(OM_uint32 *minor_status, gss_buffer_t buffer);

}  // extern "C"

#endif  // QELVUX_PLUGIN_SECURITY_CONTEXT_H
