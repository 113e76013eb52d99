// SPDX-License-Identifier: Apache-2.0
// init_call.cpp - the spelled-out gss_init_sec_context call and the ways into each context state.
#include "init_call.h"

#include <gtest/gtest.h>

#include "gss_handles.h"
#include "plugin_fixture.h"
#include "security_context.h"

namespace qelvux::test {

// Makes gss_init_sec_context calls from an InitArgs and presets the outputs to sentinels, so a
// test can tell what the call wrote. driveTo builds on this: it turns a requested state into one
// or two calls, checks the status of each and leaves the context in the caller's variable. The
// counter that state should show and the one the record holds can then be compared.
gss_OID_desc g_mechA = {9, nullptr};
gss_OID_desc g_mechB = {11, nullptr};
gss_OID_desc g_mechSentinel = {99, nullptr};
char g_tokenSentinelByte = 'S';

InitOutputs::InitOutputs()
    : minor(kMinorSentinel),
      actualMech(&g_mechSentinel),
      token{kTokenSentinelLength, &g_tokenSentinelByte},
      retFlags(kFlagsSentinel),
      timeRec(kTimeSentinel) {}

// Length and pointer must both be unchanged, so even an empty buffer written by the plug-in counts
// as a change.
bool InitOutputs::tokenUntouched() const {
    return token.length == kTokenSentinelLength && token.value == &g_tokenSentinelByte;
}

// This also holds after a call with nullOptionalOutputs, which never hands over the addresses of
// these three.
bool InitOutputs::optionalOutputsUntouched() const {
    return actualMech == &g_mechSentinel && retFlags == kFlagsSentinel && timeRec == kTimeSentinel;
}

OM_uint32 initSecContext(const InitArgs &args, InitOutputs *outputs) {
    bool none = args.nullOptionalOutputs;
    return ops().gss_init_sec_context(
        &outputs->minor, args.credential, args.context, args.target, args.mech, args.reqFlags,
        args.timeReq, args.bindings, args.input, none ? nullptr : &outputs->actualMech,
        &outputs->token, none ? nullptr : &outputs->retFlags, none ? nullptr : &outputs->timeRec);
}

const char *stateName(ContextState state) {
    switch (state) {
        case ContextState::kAwaiting:
            return "Awaiting";
        case ContextState::kAwaitingWithoutToken:
            return "AwaitingWithoutToken";
        case ContextState::kAwaitingAfterEmptyInput:
            return "AwaitingAfterEmptyInput";
        case ContextState::kCompleted:
            return "Completed";
        case ContextState::kCountZero:
            return "CountZero";
    }
    // Reached only by a value that is none of the enumerators.
    return "?";
}

namespace {

// Each step gets fresh sentinels. The token is released only if it was replaced, because the
// sentinel points at a static byte that is not the plug-in's to free. A wrong status is recorded
// without stopping, so a second step still runs.
void step(const InitArgs &args, OM_uint32 expectedMajor) {
    InitOutputs outputs;
    EXPECT_EQ(initSecContext(args, &outputs), expectedMajor);
    if (!outputs.tokenUntouched()) {
        releaseHandle(&outputs.token);
    }
}

}  // namespace

void driveTo(ContextState state, gss_cred_id_t credential, gss_ctx_id_t *context) {
    // A failed ASSERT returns from this function only; the calling test carries on unless it
    // checks for fatal failures.
    ASSERT_EQ(*context, GSS_C_NO_CONTEXT);
    char replyByte = 'r';
    gss_buffer_desc reply = {1, &replyByte};
    gss_buffer_desc empty = {0, nullptr};
    InitArgs args;
    args.credential = credential;
    args.context = context;
    switch (state) {
        case ContextState::kAwaiting:
            args.reqFlags = GSS_C_MUTUAL_FLAG;
            step(args, GSS_S_CONTINUE_NEEDED);
            break;
        case ContextState::kAwaitingWithoutToken:
            args.input = &reply;
            // The call is expected to fail and still leave a context behind, which the check after
            // the switch demands.
            step(args, GSS_S_FAILURE);
            break;
        case ContextState::kAwaitingAfterEmptyInput:
            args.input = &empty;
            step(args, GSS_S_FAILURE);
            break;
        case ContextState::kCompleted:
            step(args, GSS_S_COMPLETE);
            break;
        case ContextState::kCountZero:
            step(args, GSS_S_COMPLETE);
            // The same arguments now carry the completed context, so this is its second call; it
            // fails and takes the count from -1 to 0.
            step(args, GSS_S_FAILURE);
            break;
    }
    EXPECT_NE(*context, GSS_C_NO_CONTEXT);
    takeLogLines();
}

int32_t expectedCount(ContextState state) {
    switch (state) {
        case ContextState::kAwaiting:
        case ContextState::kAwaitingWithoutToken:
        case ContextState::kAwaitingAfterEmptyInput:
            return 1;
        case ContextState::kCompleted:
            return -1;
        case ContextState::kCountZero:
            return 0;
    }
    // Equal to none of the counts above, so an unlisted state cannot match one of them by
    // accident.
    return 99;
}

int32_t contextCount(gss_ctx_id_t context) {
    return context->contextCount;
}

}  // namespace qelvux::test
