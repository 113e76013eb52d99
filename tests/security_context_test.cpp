// SPDX-License-Identifier: Apache-2.0
// security_context_test.cpp - gss_init_sec_context: the step counter's transitions, the order of
// the early tests, the optional outputs, minor_status and the one log line per failing call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.h"
#include "gss_handles.h"
#include "hex.h"
#include "init_call.h"
#include "plugin_fixture.h"
#include "token_model.h"

using namespace qelvux::test;

namespace {

// The worked example: a 2-byte user ID and a 3-byte password make a 24-byte token.
const std::string kUserid = "ab";
// The two values differ in length and share no letter, so a token that swapped the fields or their
// lengths would not match the model's bytes.
const std::string kPassword = "xyz";

// GoogleTest builds a new fixture object for each test and each parameter row, so the credential
// and name are made afresh and no row can see what an earlier one did to them.
class InitSecContext : public ::testing::Test {
  protected:
    OwnedCredential credential_ = userPasswordCredential(kUserid, kPassword);
    OwnedName name_ = ownName();
};

// ---- every transition of the step counter ----

enum class Start { kNoContext, kAwaiting, kAwaitingWithoutToken, kCompleted, kCountZero };

// kUnreadable: a reply the plug-in must not read, at an address that faults if it does.
enum class Input { kNone, kFiveBytes, kEmptyNullValue, kEmptyWithValue, kUnreadable };

// One call made from a known start state, with all that the call may change: result, minor_status,
// counter, token and log. A new row needs each of these, because the test body checks them all.
struct Transition {
    const char *name;
    Start start;
    OM_uint32 reqFlags;
    Input input;
    OM_uint32 major;
    OM_uint32 minor;  // kMinorSentinel: not written
    int32_t countAfter;
    // False demands that the token output is left as it was, which is stricter than an empty
    // token. Completing is not enough to make one: SecondCall returns GSS_S_COMPLETE with this
    // false, since the token went out on the first call.
    bool makesToken;
    const ExpectedLine *line;  // null: nothing logged
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the struct. Without it a failing row would be shown as raw bytes.
void PrintTo(const Transition &row, std::ostream *os) {
    *os << row.name;
}

// A counter stepped by one per call explains the rows. A new context goes from 0 to 1 and stays
// there with the mutual flag, or ends at -1 without it. An awaiting context completes and also
// ends at -1. A completed one steps from -1 to 0 and is refused as too high, and one at 0 steps to
// 1 and is reported as no context. A refused input on a first call still leaves a context at 1,
// which is why the call after it completes without a token.
const Transition kTransitions[] = {
    {"FirstCallNoFlags", Start::kNoContext, 0, Input::kNone, GSS_S_COMPLETE, kMinorSentinel, -1,
     true, nullptr},
    {"FirstCallFlagOne", Start::kNoContext, 1, Input::kNone, GSS_S_COMPLETE, kMinorSentinel, -1,
     true, nullptr},
    {"FirstCallEveryFlagButMutual", Start::kNoContext, ~GSS_C_MUTUAL_FLAG, Input::kNone,
     GSS_S_COMPLETE, kMinorSentinel, -1, true, nullptr},
    {"FirstCallMutual", Start::kNoContext, GSS_C_MUTUAL_FLAG, Input::kNone, GSS_S_CONTINUE_NEEDED,
     kMinorSentinel, 1, true, nullptr},
    {"FirstCallEveryFlag", Start::kNoContext, 0xFFFFFFFFu, Input::kNone, GSS_S_CONTINUE_NEEDED,
     kMinorSentinel, 1, true, nullptr},
    {"FirstCallInputToken", Start::kNoContext, 0, Input::kFiveBytes, GSS_S_FAILURE,
     MINOR_UNEXPECTED_TOKEN, 1, false, &kLineBadInputToken},
    {"FirstCallEmptyInputNullValue", Start::kNoContext, 0, Input::kEmptyNullValue, GSS_S_FAILURE,
     MINOR_UNEXPECTED_TOKEN, 1, false, &kLineBadInputToken},
    {"FirstCallEmptyInputWithValue", Start::kNoContext, 0, Input::kEmptyWithValue, GSS_S_FAILURE,
     MINOR_UNEXPECTED_TOKEN, 1, false, &kLineBadInputToken},
    {"FirstMutualCallInputToken", Start::kNoContext, GSS_C_MUTUAL_FLAG, Input::kFiveBytes,
     GSS_S_FAILURE, MINOR_UNEXPECTED_TOKEN, 1, false, &kLineBadInputToken},
    {"SecondCall", Start::kAwaiting, 0, Input::kNone, GSS_S_COMPLETE, kMinorSentinel, -1, false,
     nullptr},
    {"SecondCallWithReply", Start::kAwaiting, 0, Input::kFiveBytes, GSS_S_COMPLETE, kMinorSentinel,
     -1, false, nullptr},
    {"SecondCallWithEmptyReply", Start::kAwaiting, GSS_C_MUTUAL_FLAG, Input::kEmptyNullValue,
     GSS_S_COMPLETE, kMinorSentinel, -1, false, nullptr},
    {"SecondCallAfterRefusedInput", Start::kAwaitingWithoutToken, 0, Input::kNone, GSS_S_COMPLETE,
     kMinorSentinel, -1, false, nullptr},
    {"SecondCallWithUnreadableReply", Start::kAwaiting, GSS_C_MUTUAL_FLAG, Input::kUnreadable,
     GSS_S_COMPLETE, kMinorSentinel, -1, false, nullptr},
    {"SecondCallAfterRefusedInputWithUnreadableReply", Start::kAwaitingWithoutToken, 0,
     Input::kUnreadable, GSS_S_COMPLETE, kMinorSentinel, -1, false, nullptr},
    {"CompletedContext", Start::kCompleted, 0, Input::kNone, GSS_S_FAILURE, MINOR_ILLEGAL_CALL, 0,
     false, &kLineCountTooHigh},
    {"CompletedContextMutualWithInput", Start::kCompleted, GSS_C_MUTUAL_FLAG, Input::kFiveBytes,
     GSS_S_FAILURE, MINOR_ILLEGAL_CALL, 0, false, &kLineCountTooHigh},
    {"CountZero", Start::kCountZero, 0, Input::kNone, GSS_S_NO_CONTEXT, kMinorSentinel, 1, false,
     &kLineInvalidContext},
    {"CountZeroMutualWithInput", Start::kCountZero, GSS_C_MUTUAL_FLAG, Input::kFiveBytes,
     GSS_S_NO_CONTEXT, kMinorSentinel, 1, false, &kLineInvalidContext},
    {"CompletedContextUnreadableInput", Start::kCompleted, 0, Input::kUnreadable, GSS_S_FAILURE,
     MINOR_ILLEGAL_CALL, 0, false, &kLineCountTooHigh},
    {"CountZeroUnreadableInput", Start::kCountZero, 0, Input::kUnreadable, GSS_S_NO_CONTEXT,
     kMinorSentinel, 1, false, &kLineInvalidContext},
};

// The handles come from the fixture and the row from the parameter interface, which TEST_P needs
// in order to offer GetParam().
class Transitions : public InitSecContext, public ::testing::WithParamInterface<Transition> {};

// Brings the context to the row's start state with the same credential that the tested call uses.
// For kNoContext the handle stays empty, so the tested call is the one that creates the context.
void prepare(Start start, gss_cred_id_t credential, OwnedContext *context) {
    switch (start) {
        case Start::kNoContext:
            return;
        case Start::kAwaiting:
            return driveTo(ContextState::kAwaiting, credential, context->out());
        case Start::kAwaitingWithoutToken:
            return driveTo(ContextState::kAwaitingWithoutToken, credential, context->out());
        case Start::kCompleted:
            return driveTo(ContextState::kCompleted, credential, context->out());
        case Start::kCountZero:
            return driveTo(ContextState::kCountZero, credential, context->out());
    }
}

TEST_P(Transitions, ResultCounterTokenOutputsAndLog) {
    const Transition &row = GetParam();
    OwnedContext context;
    prepare(row.start, credential_.get(), &context);
    // Kept to show later that a call on an existing context works on that object and does not put
    // another in its place.
    gss_ctx_id_t before = context.get();

    char inputBytes[5] = {'r', 'e', 'p', 'l', 'y'};
    // Has to outlive the call, because args.input takes its address. It starts as the five-byte
    // case, and the two empty cases below overwrite it.
    gss_buffer_desc input = {5, inputBytes};
    if (row.input == Input::kEmptyNullValue) {
        input = {0, nullptr};
    } else if (row.input == Input::kEmptyWithValue) {
        // Length zero with a valid pointer, next to the null-value case above, shows that neither
        // the length nor the value decides whether an input token was given.
        input = {0, inputBytes};
    }
    InitArgs args;
    args.credential = credential_.get();
    args.context = context.out();
    args.target = name_.get();
    args.reqFlags = row.reqFlags;
    // Only kNone passes no buffer at all. Both empty cases pass the address of a descriptor, so on
    // a first call {0, nullptr} is still refused with MINOR_UNEXPECTED_TOKEN. The unreadable case
    // shows that a call which needs no input doesn't even look at the descriptor.
    args.input = row.input == Input::kNone         ? GSS_C_NO_BUFFER
                 : row.input == Input::kUnreadable ? unreadable<gss_buffer_t>()
                                                   : &input;
    InitOutputs outputs;

    EXPECT_EQ(initSecContext(args, &outputs), row.major);
    EXPECT_EQ(outputs.minor, row.minor);
    // Holds for failing rows too: FirstCallInputToken returns GSS_S_FAILURE and still leaves a
    // context behind. This is an ASSERT because contextCount below needs a real context.
    ASSERT_NE(context.get(), GSS_C_NO_CONTEXT);
    // For a first call `before` is the empty handle, so there is nothing to compare.
    if (row.start != Start::kNoContext) {
        EXPECT_EQ(context.get(), before);
    }
    // Read after the call, so it shows the counter as the next call will find it.
    EXPECT_EQ(contextCount(context.get()), row.countAfter);
    if (row.makesToken) {
        // The wrapper takes over the token, so the buffer is released even when the comparison
        // fails.
        OwnedBuffer token(outputs.token);
        // Compared as hex, so that a mismatch prints readable text instead of binary bytes.
        EXPECT_EQ(toHex(bufferBytes(token.get())),
                  toHex(modelUserPasswordToken(kUserid, kPassword)));
    } else {
        EXPECT_TRUE(outputs.tokenUntouched());
    }
    // GSS_S_CONTINUE_NEEDED counts as success here: a first mutual call fills the optional outputs
    // just as a completing call does.
    bool succeeded = row.major == GSS_S_COMPLETE || row.major == GSS_S_CONTINUE_NEEDED;
    if (succeeded) {
        EXPECT_EQ(outputs.actualMech, &g_mechA);
        // The request flags come back whole, including bits that have no effect on the counter.
        // FirstCallEveryFlag expects 0xFFFFFFFF back.
        EXPECT_EQ(outputs.retFlags, row.reqFlags);
        EXPECT_EQ(outputs.timeRec, args.timeReq);
    } else {
        // A failing call must leave these as they were, not clear them, so a host can't take them
        // as a sign of the outcome.
        EXPECT_TRUE(outputs.optionalOutputsUntouched());
    }
    // The input buffer is never written or freed.
    EXPECT_EQ(std::string(inputBytes, 5), "reply");
    // A failing call makes one line and no more, and a succeeding one is silent, so an extra line
    // fails the row as well as a missing one.
    if (row.line != nullptr) {
        EXPECT_TRUE(loggedExactly(*row.line));
    } else {
        EXPECT_TRUE(loggedNothing());
    }
}

INSTANTIATE_TEST_SUITE_P(StepCounter, Transitions, ::testing::ValuesIn(kTransitions), CaseName());

// A completed context answers the next three calls with these, round and round, never a token.
TEST_F(InitSecContext, CompletedContextCyclesThroughThreeCalls) {
    OwnedContext context;
    driveTo(ContextState::kCompleted, credential_.get(), context.out());
    struct Expected {
        OM_uint32 major;
        OM_uint32 minor;
        int32_t count;
        const ExpectedLine *line;
    };
    // Starting at -1, the counter goes to 0, to 1, and back to -1. The third call finds the value
    // a context awaiting its second call would have, so it completes, but without a token.
    const Expected kCycle[] = {
        {GSS_S_FAILURE, MINOR_ILLEGAL_CALL, 0, &kLineCountTooHigh},
        {GSS_S_NO_CONTEXT, kMinorSentinel, 1, &kLineInvalidContext},
        {GSS_S_COMPLETE, kMinorSentinel, -1, nullptr},
    };
    // Each round starts from the -1 that the last call of the round before left behind, so nine
    // calls in a row show that the cycle repeats and doesn't drift.
    for (int round = 0; round < 3; ++round) {
        for (const Expected &expected : kCycle) {
            // The rows have no names, so round and expected count are what identify a failing
            // call.
            SCOPED_TRACE(testing::Message() << "round " << round << ", count " << expected.count);
            InitArgs args;
            args.credential = credential_.get();
            args.context = context.out();
            args.target = name_.get();
            InitOutputs outputs;
            EXPECT_EQ(initSecContext(args, &outputs), expected.major);
            EXPECT_EQ(outputs.minor, expected.minor);
            EXPECT_EQ(contextCount(context.get()), expected.count);
            EXPECT_TRUE(outputs.tokenUntouched());
            // Checked after each call and not once per round, which ties a line to the call that
            // made it.
            EXPECT_TRUE(expected.line != nullptr ? loggedExactly(*expected.line) : loggedNothing());
        }
    }
}

// ---- the order of the early tests ----

enum class Target { kOwn, kDefault, kRefused };

// Has no field for the counter or minor_status, because these failures must leave both untouched
// whatever the row.
struct EarlyFailure {
    const char *name;
    // True passes no address for the handle at all. That differs from the address of an empty
    // handle, which is how a valid first call begins.
    bool nullContextHandle;
    // kDefault passes GSS_C_NO_NAME, which is accepted as a target, so such a row must fail for
    // another reason.
    Target target;
    bool nullCredential;
    OM_uint32 major;
    // GSS_S_BAD_NAME is returned for a refused name and for a missing credential alike, so the
    // line is what tells which test decided.
    const ExpectedLine *line;
};

void PrintTo(const EarlyFailure &row, std::ostream *os) {
    *os << row.name;
}

// Without a context_handle nothing else is looked at.
const EarlyFailure kNullHandleFailures[] = {
    {"NullContextHandle", true, Target::kOwn, false, GSS_S_NO_CONTEXT, &kLineNullContextHandle},
    {"NullContextHandleRefusedName", true, Target::kRefused, false, GSS_S_NO_CONTEXT,
     &kLineNullContextHandle},
    {"NullContextHandleNullCredential", true, Target::kDefault, true, GSS_S_NO_CONTEXT,
     &kLineNullContextHandle},
    {"NullContextHandleRefusedNameNullCredential", true, Target::kRefused, true, GSS_S_NO_CONTEXT,
     &kLineNullContextHandle},
};

// The name is tested before the credential, and neither test reads the host's variable.
const EarlyFailure kNameAndCredentialFailures[] = {
    {"RefusedName", false, Target::kRefused, false, GSS_S_BAD_NAME, &kLineNameMismatch},
    {"RefusedNameNullCredential", false, Target::kRefused, true, GSS_S_BAD_NAME,
     &kLineNameMismatch},
    {"NullCredential", false, Target::kOwn, true, GSS_S_BAD_NAME, &kLineNoCredentials},
    {"NullCredentialDefaultName", false, Target::kDefault, true, GSS_S_BAD_NAME,
     &kLineNoCredentials},
};

// What the host's variable holds before the failing call. The same failure is run against each
// state to show that the state has no say in it.
enum class Held { kNothing, kAwaiting, kCompleted, kCountZero };

// Supplies the end of a test name, so the texts must differ from one another and use only
// characters that GoogleTest accepts there.
const char *heldName(Held held) {
    switch (held) {
        case Held::kNothing:
            return "Nothing";
        case Held::kAwaiting:
            return "Awaiting";
        case Held::kCompleted:
            return "Completed";
        case Held::kCountZero:
            return "CountZero";
    }
    return "?";
}

// The parameter is a tuple because ::testing::Combine pairs each failure row with each held state.
class EarlyFailures : public InitSecContext,
                      public ::testing::WithParamInterface<std::tuple<EarlyFailure, Held>> {};

// What a valid call makes of the context afterwards shows that the failure left it alone.
OM_uint32 nextValidResult(Held held) {
    // The expected answers rest on the counter being where it was. Had the early failure stepped a
    // completed context from -1 to 0, the valid call would answer GSS_S_NO_CONTEXT instead of
    // GSS_S_FAILURE.
    switch (held) {
        case Held::kNothing:
        case Held::kAwaiting:
            return GSS_S_COMPLETE;
        case Held::kCompleted:
            return GSS_S_FAILURE;
        case Held::kCountZero:
            return GSS_S_NO_CONTEXT;
    }
    return 0;
}

TEST_P(EarlyFailures, DecideInOrderAndLeaveTheContextAlone) {
    const auto &[row, held] = GetParam();
    OwnedContext context;
    if (held == Held::kAwaiting) {
        driveTo(ContextState::kAwaiting, credential_.get(), context.out());
    } else if (held == Held::kCompleted) {
        driveTo(ContextState::kCompleted, credential_.get(), context.out());
    } else if (held == Held::kCountZero) {
        driveTo(ContextState::kCountZero, credential_.get(), context.out());
    }
    gss_ctx_id_t before = context.get();
    // The 0 only fills the variable when there is no context, and it is not compared in that case.
    int32_t countBefore = before != GSS_C_NO_CONTEXT ? contextCount(before) : 0;
    // One character longer than the accepted name, so a comparison of the leading characters alone
    // would wrongly let it through.
    OwnedName refused = principalName("QELVUXauth2");

    InitArgs args;
    args.credential = row.nullCredential ? GSS_C_NO_CREDENTIAL : credential_.get();
    args.context = row.nullContextHandle ? nullptr : context.out();
    args.target = row.target == Target::kOwn       ? name_.get()
                  : row.target == Target::kRefused ? refused.get()
                                                   : GSS_C_NO_NAME;
    // The flag would change the result of a call that got as far as the counter, and it would show
    // in ret_flags if the optional outputs were filled.
    args.reqFlags = GSS_C_MUTUAL_FLAG;
    InitOutputs outputs;
    EXPECT_EQ(initSecContext(args, &outputs), row.major);
    EXPECT_EQ(outputs.minor, kMinorSentinel);
    EXPECT_TRUE(outputs.tokenUntouched());
    EXPECT_TRUE(outputs.optionalOutputsUntouched());
    EXPECT_TRUE(loggedExactly(*row.line));
    // An ASSERT, because the counter is then read through `before`, which is only known to be
    // valid while the handle is unchanged.
    ASSERT_EQ(context.get(), before);
    if (before != GSS_C_NO_CONTEXT) {
        EXPECT_EQ(contextCount(before), countBefore);
    }

    // A fresh argument set, so nothing of the failing call carries over. It must finish in one
    // call when nothing was held.
    InitArgs valid;
    valid.credential = credential_.get();
    valid.context = context.out();
    valid.target = name_.get();
    InitOutputs next;
    EXPECT_EQ(initSecContext(valid, &next), nextValidResult(held));
    // Of the four states only kNothing ends in a token here, as its call is the first on a new
    // context. No wrapper owns that token, so it is released by hand.
    if (!next.tokenUntouched()) {
        releaseHandle(&next.token);
    }
}

// Joins both parts, as in RefusedName_HoldingAwaiting. GoogleTest demands unique names within a
// suite, and the row name alone would repeat for each held state.
std::string earlyFailureName(const ::testing::TestParamInfo<std::tuple<EarlyFailure, Held>> &info) {
    return std::string(std::get<0>(info.param).name) + "_Holding" +
           heldName(std::get<1>(info.param));
}

// One held state is enough: the failing call gets no address for the handle, so it can't see what
// the variable holds.
INSTANTIATE_TEST_SUITE_P(NullHandle, EarlyFailures,
                         ::testing::Combine(::testing::ValuesIn(kNullHandleFailures),
                                            ::testing::Values(Held::kNothing)),
                         earlyFailureName);

// Four failures times four held states make sixteen tests.
INSTANTIATE_TEST_SUITE_P(NameAndCredential, EarlyFailures,
                         ::testing::Combine(::testing::ValuesIn(kNameAndCredentialFailures),
                                            ::testing::Values(Held::kNothing, Held::kAwaiting,
                                                              Held::kCompleted, Held::kCountZero)),
                         earlyFailureName);

// ---- the optional outputs ----

TEST_F(InitSecContext, EachSuccessfulCallHandsBackItsOwnArguments) {
    OwnedContext context;
    InitArgs first;
    first.credential = credential_.get();
    first.context = context.out();
    first.target = name_.get();
    first.mech = &g_mechA;
    // The extra bit shows that the whole value is handed back, and not just the flag that steers
    // the exchange.
    first.reqFlags = GSS_C_MUTUAL_FLAG | 0x100u;
    first.timeReq = 100;
    InitOutputs firstOut;
    ASSERT_EQ(initSecContext(first, &firstOut), GSS_S_CONTINUE_NEEDED);
    OwnedBuffer token(firstOut.token);
    EXPECT_EQ(firstOut.actualMech, &g_mechA);
    EXPECT_EQ(firstOut.retFlags, GSS_C_MUTUAL_FLAG | 0x100u);
    EXPECT_EQ(firstOut.timeRec, 100u);

    // The copy keeps the credential, the target and the address of the context handle, so this
    // call continues the same context.
    InitArgs second = first;
    second.mech = &g_mechB;
    // Mechanism, flags and time all differ from the first call, so a value remembered in the
    // context would show up. Leaving out the mutual flag doesn't matter, as the second call
    // completes either way.
    second.reqFlags = 0x40u;
    // The largest 32-bit value must come back unchanged, neither capped nor treated as an error.
    second.timeReq = 0xFFFFFFFFu;
    InitOutputs secondOut;
    EXPECT_EQ(initSecContext(second, &secondOut), GSS_S_COMPLETE);
    EXPECT_EQ(secondOut.actualMech, &g_mechB);
    EXPECT_EQ(secondOut.retFlags, 0x40u);
    EXPECT_EQ(secondOut.timeRec, 0xFFFFFFFFu);
    EXPECT_TRUE(secondOut.tokenUntouched());
    EXPECT_EQ(secondOut.minor, kMinorSentinel);
    EXPECT_TRUE(loggedNothing());
}

TEST_F(InitSecContext, NullMechanismIsHandedBackAsNull) {
    OwnedContext context;
    InitArgs args;
    args.credential = credential_.get();
    args.context = context.out();
    args.mech = GSS_C_NO_OID;
    InitOutputs outputs;
    ASSERT_EQ(initSecContext(args, &outputs), GSS_S_COMPLETE);
    OwnedBuffer token(outputs.token);
    EXPECT_EQ(outputs.actualMech, GSS_C_NO_OID);
}

// Null optional outputs on every kind of call: one call, both calls of a mutual exchange, and
// the calls of the three-call cycle.
TEST_F(InitSecContext, NullOptionalOutputsAreAcceptedOnEveryCall) {
    struct Call {
        OM_uint32 reqFlags;
        OM_uint32 major;
    };
    // One context throughout: the first call completes and makes the token, the next two fail as
    // the counter goes to 0 and 1, and the fourth completes again at -1 without a token.
    const Call kOneCall[] = {
        {0, GSS_S_COMPLETE}, {0, GSS_S_FAILURE}, {0, GSS_S_NO_CONTEXT}, {0, GSS_S_COMPLETE}};
    const Call kMutual[] = {{GSS_C_MUTUAL_FLAG, GSS_S_CONTINUE_NEEDED}, {0, GSS_S_COMPLETE}};
    for (const auto &calls : {std::vector<Call>(std::begin(kOneCall), std::end(kOneCall)),
                              std::vector<Call>(std::begin(kMutual), std::end(kMutual))}) {
        SCOPED_TRACE(calls.size() == 2 ? "mutual exchange" : "one-call contexts");
        OwnedContext context;
        for (const Call &call : calls) {
            // The call's position is worked out from its address in the vector, which is why the
            // loop variable has to be a reference and not a copy.
            SCOPED_TRACE(testing::Message() << "call " << &call - calls.data() + 1);
            InitArgs args;
            args.credential = credential_.get();
            args.context = context.out();
            args.target = name_.get();
            args.reqFlags = call.reqFlags;
            args.nullOptionalOutputs = true;
            InitOutputs outputs;
            EXPECT_EQ(initSecContext(args, &outputs), call.major);
            // The token is not one of the optional outputs, so it is still handed out. In both
            // sequences that happens on the first call, and the buffer is freed before the next.
            if (!outputs.tokenUntouched()) {
                OwnedBuffer token(outputs.token);
                EXPECT_EQ(bufferBytes(token.get()), modelUserPasswordToken(kUserid, kPassword));
            }
        }
    }
    // The failing calls of the one-call sequence logged lines that this test does not compare, so
    // they are taken away here.
    takeLogLines();
}

// ---- a host that handed over no log function ----

int32_t reinitialise(HostLogFunction log) {
    // The table is filled and dropped. The call is made for its effect on the log function, which
    // the plug-in replaces for all later calls.
    ClientAuthFunctionTable table{};
    const char *text = nullptr;
    int32_t length = 0;
    return plugin().init(2, &table, log, &text, &length);
}

// A destructor does the restoring, so the log function comes back even when an ASSERT leaves the
// test early.
struct RestoreCaptureLog {
    ~RestoreCaptureLog() {
        EXPECT_EQ(reinitialise(captureLog), PLUGIN_OK);
    }
};

TEST_F(InitSecContext, FailingCallsWithoutLogFunctionStillAnswer) {
    {
        // Declared before the switch so that a failed switch is undone too. Being first in the
        // block it is also destroyed last, after the context and the token.
        RestoreCaptureLog restore;
        ASSERT_EQ(reinitialise(nullptr), PLUGIN_OK);

        InitOutputs outputs;
        InitArgs nullHandle;
        nullHandle.credential = credential_.get();
        EXPECT_EQ(initSecContext(nullHandle, &outputs), GSS_S_NO_CONTEXT);

        OwnedContext context;
        InitArgs args;
        args.credential = credential_.get();
        args.context = context.out();
        args.target = name_.get();
        EXPECT_EQ(initSecContext(args, &outputs), GSS_S_COMPLETE);
        OwnedBuffer token(outputs.token);
        // Serves both failing calls. Its minor is checked between them, because the second failure
        // doesn't write minor_status and would leave the old value standing.
        InitOutputs refused;
        EXPECT_EQ(initSecContext(args, &refused), GSS_S_FAILURE);
        EXPECT_EQ(refused.minor, MINOR_ILLEGAL_CALL);
        EXPECT_EQ(initSecContext(args, &refused), GSS_S_NO_CONTEXT);
        EXPECT_TRUE(loggedNothing());
    }
    // Lines reach the host again once a log function is handed over.
    InitOutputs outputs;
    // Repeats the first call of the block above with the same result, so the log function is the
    // only thing that differs.
    InitArgs nullHandle;
    nullHandle.credential = credential_.get();
    EXPECT_EQ(initSecContext(nullHandle, &outputs), GSS_S_NO_CONTEXT);
    EXPECT_TRUE(loggedExactly(kLineNullContextHandle));
}

}  // namespace
