// SPDX-License-Identifier: Apache-2.0
// init_call.h - one gss_init_sec_context call with every argument and output spelled out, and
// the context states a test starts from.
#ifndef QELVUX_TESTS_INIT_CALL_H
#define QELVUX_TESTS_INIT_CALL_H

#include <stdint.h>

#include "host_interface.h"
#include "plugin_fixture.h"

namespace qelvux::test {

// Two mechanisms the host might name; the plug-in only hands them back.
extern gss_OID_desc g_mechA;
extern gss_OID_desc g_mechB;

// What the outputs hold before a call: anything the plug-in writes shows.
extern gss_OID_desc g_mechSentinel;
inline constexpr OM_uint32 kFlagsSentinel = 0x5A5A5A5Au;
inline constexpr OM_uint32 kTimeSentinel = 0x3C3C3C3Cu;
inline constexpr uint64_t kTokenSentinelLength = 77;
extern char g_tokenSentinelByte;

struct InitOutputs {
    OM_uint32 minor;
    gss_OID actualMech;
    gss_buffer_desc token;  // not owned: the sentinel until the plug-in writes a token
    OM_uint32 retFlags;
    OM_uint32 timeRec;

    InitOutputs();
    bool tokenUntouched() const;
    bool optionalOutputsUntouched() const;
};

struct InitArgs {
    gss_cred_id_t credential = GSS_C_NO_CREDENTIAL;
    gss_ctx_id_t *context = nullptr;
    gss_name_t target = GSS_C_NO_NAME;
    gss_OID mech = &g_mechA;
    OM_uint32 reqFlags = 0;
    OM_uint32 timeReq = 3600;
    gss_buffer_t input = GSS_C_NO_BUFFER;
    // Never read by the plug-in, so every call passes a pointer that faults if it is.
    gss_channel_bindings_t bindings = unreadable<gss_channel_bindings_t>();
    bool nullOptionalOutputs = false;  // pass null actual_mech_type, ret_flags, time_rec
};

OM_uint32 initSecContext(const InitArgs &args, InitOutputs *outputs);

// The states a context in the host's variable can be in after the calls that lead there.
enum class ContextState {
    kAwaiting,                 // first call with GSS_C_MUTUAL_FLAG: count 1
    kAwaitingWithoutToken,     // first call refused for its input token: count 1
    kAwaitingAfterEmptyInput,  // the same, with an empty input buffer
    kCompleted,                // first call without GSS_C_MUTUAL_FLAG: count -1
    kCountZero,                // a completed context called once more: count 0
};
const char *stateName(ContextState state);

// Puts a new context into *context and drives it into the state; the tokens and log lines of the
// way there are released and discarded. Records a test failure if a step misbehaves.
void driveTo(ContextState state, gss_cred_id_t credential, gss_ctx_id_t *context);

// The step counter the state leaves, read from the plug-in's record.
int32_t expectedCount(ContextState state);
int32_t contextCount(gss_ctx_id_t context);

}  // namespace qelvux::test

#endif  // QELVUX_TESTS_INIT_CALL_H
