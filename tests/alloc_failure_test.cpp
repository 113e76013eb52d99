// SPDX-License-Identifier: Apache-2.0
// alloc_failure_test.cpp - every allocating operation with allocation 1, 2, 3 ... failing in turn,
// once alone and once with every allocation after it, until a run needs fewer allocations. Each
// failure must be reported exactly, leave the host's variables as they were and leave nothing of
// the call allocated.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "alloc_hooks.h"
#include "case_name.h"
#include "plugin_fixture.h"

using qelvux::test::HostBytes;
using qelvux::test::ops;
using qelvux::test::plugin;
using qelvux::test::takeLogLines;

namespace {

// Each row of the case table pairs an operation with the number of allocations its successful call
// makes, and the parameterised test at the end runs it with the failing allocation moved forward
// one step at a time. An operation prepares its inputs first, arms the hooks only around the call
// under test, and condenses the outcome into an Attempt: a success with a release closure, or the
// first difference from the expected report. Sentinels put into output variables beforehand show
// what a failed call wrote. The test reads the hook counters before it runs the release closure,
// so that order has to stay.
gss_cred_id_t const kUntouchedCred = reinterpret_cast<gss_cred_id_t>(uintptr_t{0x5EED});
gss_name_t const kUntouchedName = reinterpret_cast<gss_name_t>(uintptr_t{0x5EED});
// Only for comparing. It points at nothing, so a buffer that still holds it must not reach
// gss_release_buffer.
void *const kUntouchedValue = reinterpret_cast<void *>(uintptr_t{0xF00D});
// A minor status the call never set shows up in a problem text as 4660, the decimal form of this
// value.
constexpr OM_uint32 kUntouchedMinor = 0x1234;

// What one armed call came to.
struct Attempt {
    bool succeeded = false;
    // Stays empty when a failure was reported as expected, which is what the test compares it
    // with.
    std::string problem;            // how a failure differed from its expected report
    // Captures handles by value because the operation's locals are gone when the test calls it.
    // The test calls it only after a success; most operations leave it empty on failure, and
    // calling an empty std::function throws.
    std::function<void()> release;  // gives back what a success handed out
};

using Operation = std::function<Attempt(qelvux::test::alloc_hooks::Plan)>;

struct AllocCase {
    const char *name;
    // The test holds this exactly. If a call came to need 4 where the row says 3, the step with
    // failAt 5 would stop at the loop bound; if it needed only 2, the count comparison would fail.
    int allocations;  // what a successful call needs, no more
    // Called afresh for each step and for both plans, so an operation must build its own state and
    // keep none between runs.
    Operation run;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// AllocCase.
void PrintTo(const AllocCase &row, std::ostream *out) {
    *out << row.name;
}

// Returns an empty string for a match. The null test comes first because building a std::string
// from a null pointer is undefined. The length excludes the terminator:
// "GenerateInitialCredential: malloc failed" has to come with 40.
std::string expectText(const char *text, int32_t length, const char *expected) {
    if (text == nullptr || std::string(text) != expected) {
        return std::string("error text ") + (text != nullptr ? text : "(null)");
    }
    if (length != static_cast<int32_t>(strlen(expected))) {
        return "error text length " + std::to_string(length);
    }
    return std::string();
}

// Only gss_init_sec_context logs; every other failure must stay silent.
std::string expectNoLogLine() {
    // Callers empty the log with takeLogLines just before arming, so a line found here was written
    // during or after the armed call.
    std::vector<qelvux::test::LogLine> lines = takeLogLines();
    return lines.empty() ? std::string() : "logged: " + lines[0].text;
}

// Takes the handle by value because gss_release_cred needs the address of a writable variable,
// while the closure that calls this holds a const copy.
void releaseCred(gss_cred_id_t handle) {
    OM_uint32 minor = 0;
    ops().gss_release_cred(&minor, &handle);
}

using CredentialCall = std::function<int32_t(gss_cred_id_t *, void **, const char **, int32_t *)>;

// Holds the checks shared by the three ways of making a credential, which differ only in arguments
// and message. After a failure the handle variable must keep its sentinel, while initInfo must
// have been set to null. mallocText is captured as a bare pointer, so it must outlive the case
// table, as a string literal does.
Operation credentialOperation(CredentialCall call, const char *mallocText) {
    return [call, mallocText](qelvux::test::alloc_hooks::Plan plan) {
        Attempt a;
        gss_cred_id_t handle = kUntouchedCred;
        void *initInfo = kUntouchedValue;
        // A failure that forgot to set the text is then reported as "error text stale" instead of
        // passing unnoticed.
        const char *text = "stale";
        int32_t length = 99;
        takeLogLines();
        qelvux::test::alloc_hooks::arm(plan);
        int32_t code = call(&handle, &initInfo, &text, &length);
        qelvux::test::alloc_hooks::disarm();
        if (code == PLUGIN_OK) {
            a.succeeded = true;
            a.release = [handle] { releaseCred(handle); };
            return a;
        }
        if (code != PLUGIN_ERR_NO_MEMORY) {
            a.problem = "code " + std::to_string(code);
        } else if (handle != kUntouchedCred) {
            a.problem = "handle variable written";
        } else if (initInfo != nullptr) {
            a.problem = "initInfo not cleared";
        } else {
            a.problem = expectText(text, length, mallocText);
        }
        // The log is looked at only when the report itself matched, so the problem keeps the first
        // difference found.
        if (a.problem.empty()) {
            a.problem = expectNoLogLine();
        }
        return a;
    };
}

// These stand above kCases because its initialiser calls data() and length() on the user, password
// and token, and objects in one file are initialised in order of definition. The closures keep the
// raw pointers, so the bytes must live as long as the table.
const HostBytes kUser("alice");
const HostBytes kPassword("s3cret");
const HostBytes kToken("access-token-bytes");
const HostBytes kTarget("QELVUXauth");

Operation userPassword(const char *user, int32_t userLen, const char *pw, int32_t pwLen) {
    return credentialOperation(
        [=](gss_cred_id_t *h, void **info, const char **text, int32_t *length) {
            // ops() is called inside the closure, so the plugin's table is fetched when the test
            // runs and not while kCases is being initialised.
            return ops().GenerateInitialCredential(user, userLen, nullptr, 0, 0, pw, pwLen, nullptr,
                                                   0, nullptr, nullptr, h, info, text, length);
        },
        "GenerateInitialCredential: malloc failed");
}

// The EmptyAccessToken row passes a valid pointer with length 0 and expects 2 allocations where a
// non-empty token takes 3.
Operation accessToken(const char *token, int32_t tokenLen) {
    return credentialOperation(
        [=](gss_cred_id_t *h, void **info, const char **text, int32_t *length) {
            return ops().GenerateInitialCredAccessToken(token, tokenLen, nullptr, 0, nullptr, 0, 0,
                                                        h, info, text, length);
        },
        "GenerateInitialCredAccessToken: malloc failed");
}

// The EmptyApiKey row passes a null pointer with length 0, and like the empty access token it
// expects 2 allocations.
Operation apiKey(const char *key, int32_t keyLen) {
    return credentialOperation(
        [=](gss_cred_id_t *h, void **info, const char **text, int32_t *length) {
            return ops().GenerateInitialCredApiKey(key, keyLen, nullptr, 0, nullptr, 0, 0, h, info,
                                                   text, length);
        },
        "GenerateInitialCredApiKey: malloc failed");
}

// Has no arguments to vary, so it is an Operation itself and not a maker of one. The contract is
// that of the credential calls without initInfo: the handle variable keeps its sentinel, and text
// and length are set.
Attempt principalName(qelvux::test::alloc_hooks::Plan plan) {
    Attempt a;
    gss_name_t handle = kUntouchedName;
    const char *text = "stale";
    int32_t length = 99;
    takeLogLines();
    qelvux::test::alloc_hooks::arm(plan);
    int32_t code =
        ops().ProcessServerPrincipalName(kTarget.data(), kTarget.length(), &handle, &text, &length);
    qelvux::test::alloc_hooks::disarm();
    if (code == PLUGIN_OK) {
        a.succeeded = true;
        // mutable because gss_release_name takes the address of the captured handle.
        a.release = [handle]() mutable {
            OM_uint32 minor = 0;
            ops().gss_release_name(&minor, &handle);
        };
    } else if (code != PLUGIN_ERR_NO_MEMORY) {
        a.problem = "code " + std::to_string(code);
    } else if (handle != kUntouchedName) {
        a.problem = "handle variable written";
    } else {
        a.problem = expectText(text, length, "ProcessServerPrincipalName: malloc failed");
    }
    // A success does not return early here, so it has to be excluded from the log check
    // explicitly.
    if (!a.succeeded && a.problem.empty()) {
        a.problem = expectNoLogLine();
    }
    return a;
}

// Handles made outside the armed window, for the context operations.
struct ContextInputs {
    gss_cred_id_t credential = GSS_C_NO_CREDENTIAL;
    // Left at GSS_C_NO_NAME when no named target is asked for, which makes the context call use
    // the default target.
    gss_name_t target = GSS_C_NO_NAME;
};

// Must run before arm. Otherwise its own allocations would use up the plan, and with failAt 1 the
// credential would fail in place of the context call.
ContextInputs makeInputs(bool namedTarget) {
    ContextInputs in;
    qelvux::host::ErrorText error;
    qelvux::host::generateCredential(plugin(), kUser.data(), kUser.length(), kPassword.data(),
                                     kPassword.length(), &in.credential, &error);
    if (namedTarget) {
        qelvux::host::processServerPrincipalName(plugin(), kTarget.data(), kTarget.length(),
                                                 &in.target, &error);
    }
    return in;
}

void releaseInputs(ContextInputs *in) {
    OM_uint32 minor = 0;
    ops().gss_release_cred(&minor, &in->credential);
    ops().gss_release_name(&minor, &in->target);
}

void deleteContext(gss_ctx_id_t context) {
    OM_uint32 minor = 0;
    ops().gss_delete_sec_context(&minor, &context, nullptr);
}

// Takes the log lines before any check, so they are consumed even when a status is wrong. Both the
// count and the content matter: one line, at level 2, whose length is the 55 characters of kLine
// without the terminator, so a change of the text also needs a new length.
std::string expectMallocFailureReport(OM_uint32 major, OM_uint32 minor) {
    std::vector<qelvux::test::LogLine> lines = takeLogLines();
    if (major != GSS_S_FAILURE) {
        return "major " + std::to_string(major);
    }
    if (minor != MINOR_NO_MEMORY) {
        return "minor " + std::to_string(minor);
    }
    const char *kLine = "QELVUXauth::kvrvux_gss_init_sec_context: malloc failure";
    if (lines.size() != 1 || lines[0].level != 2 || lines[0].text != kLine ||
        lines[0].length != 55) {
        return "log lines: " + std::to_string(lines.size()) +
               (lines.empty() ? std::string() : " first: " + lines[0].text);
    }
    return std::string();
}

// A first call of gss_init_sec_context. With a bad input token the expected "success" is the
// refusal that keeps the new context.
Operation firstContextCall(bool namedTarget, OM_uint32 flags, bool withInputToken) {
    return [=](qelvux::test::alloc_hooks::Plan plan) {
        Attempt a;
        ContextInputs in = makeInputs(namedTarget);
        gss_ctx_id_t context = GSS_C_NO_CONTEXT;
        // Empty, yet its address is not GSS_C_NO_BUFFER. Passing it on a first call is what the
        // bad-token row expects to be refused with MINOR_UNEXPECTED_TOKEN.
        gss_buffer_desc input{0, nullptr};
        gss_buffer_desc output{77, kUntouchedValue};
        OM_uint32 minor = kUntouchedMinor;
        OM_uint32 retFlags = 0xAAAA;
        takeLogLines();
        qelvux::test::alloc_hooks::arm(plan);
        OM_uint32 major = ops().gss_init_sec_context(
            &minor, in.credential, &context, in.target, GSS_C_NO_OID, flags, 0,
            GSS_C_NO_CHANNEL_BINDINGS, withInputToken ? &input : GSS_C_NO_BUFFER, nullptr, &output,
            &retFlags, nullptr);
        qelvux::test::alloc_hooks::disarm();
        // Done before the outcome is judged so that both paths give the inputs back. The context
        // that the release closure deletes later therefore outlives its credential and target
        // name.
        releaseInputs(&in);
        bool expectedOutcome = withInputToken
                                   ? (major == GSS_S_FAILURE && minor == MINOR_UNEXPECTED_TOKEN)
                                   : (major == GSS_S_COMPLETE || major == GSS_S_CONTINUE_NEEDED);
        // The context must exist as well: a call that ran out of memory has to leave it null, and
        // then the malloc report is what gets checked.
        if (expectedOutcome && context != GSS_C_NO_CONTEXT) {
            takeLogLines();
            a.succeeded = true;
            a.release = [context, output]() mutable {
                deleteContext(context);
                OM_uint32 ignored = 0;
                // The refused call leaves the output buffer untouched, and releasing it then would
                // hand the sentinel address to the plugin.
                if (output.value != kUntouchedValue) {
                    ops().gss_release_buffer(&ignored, &output);
                }
            };
            return a;
        }
        a.problem = expectMallocFailureReport(major, minor);
        if (a.problem.empty() && context != GSS_C_NO_CONTEXT) {
            a.problem = "context variable not null";
        }
        // Unlike gss_display_status, which empties its string on failure, this call must leave
        // both the length 77 and the sentinel pointer alone.
        if (a.problem.empty() && (output.length != 77 || output.value != kUntouchedValue)) {
            a.problem = "output_token written";
        }
        if (a.problem.empty() && retFlags != 0xAAAA) {
            a.problem = "ret_flags written";
        }
        return a;
    };
}

// The second call of a mutual exchange allocates nothing.
Attempt secondContextCall(qelvux::test::alloc_hooks::Plan plan) {
    // With 0 in the table, failAt 1 already lies past the last allocation, so the very first run
    // must succeed under either plan.
    Attempt a;
    ContextInputs in = makeInputs(true);
    gss_ctx_id_t context = GSS_C_NO_CONTEXT;
    gss_buffer_desc token{0, nullptr};
    OM_uint32 minor = 0;
    // The opening call runs unarmed and leaves the context that the armed call continues.
    qelvux::host::initSecContext(plugin(), &minor, in.credential, &context, in.target,
                                 GSS_C_MUTUAL_FLAG, GSS_C_NO_BUFFER, &token);
    qelvux::test::alloc_hooks::arm(plan);
    OM_uint32 major =
        qelvux::host::initSecContext(plugin(), &minor, in.credential, &context, in.target,
                                     GSS_C_MUTUAL_FLAG, GSS_C_NO_BUFFER, nullptr);
    qelvux::test::alloc_hooks::disarm();
    releaseInputs(&in);
    ops().gss_release_buffer(&minor, &token);
    deleteContext(context);
    a.succeeded = major == GSS_S_COMPLETE;
    // Everything was given back above, but the test calls release after each success, so it must
    // hold something callable.
    a.release = [] {};
    if (!a.succeeded) {
        a.problem = "major " + std::to_string(major);
    }
    return a;
}

// On failure the string must come back emptied and message_context must be 0. Starting them at 77
// with the sentinel pointer, and at 9, makes a skipped reset visible.
Operation displayStatus(OM_uint32 value, int32_t type) {
    return [=](qelvux::test::alloc_hooks::Plan plan) {
        Attempt a;
        OM_uint32 minor = kUntouchedMinor;
        OM_uint32 messageContext = 9;
        gss_buffer_desc text{77, kUntouchedValue};
        takeLogLines();
        qelvux::test::alloc_hooks::arm(plan);
        OM_uint32 major =
            ops().gss_display_status(&minor, value, type, GSS_C_NO_OID, &messageContext, &text);
        qelvux::test::alloc_hooks::disarm();
        if (major == GSS_S_COMPLETE) {
            a.succeeded = true;
            a.release = [text]() mutable {
                OM_uint32 ignored = 0;
                ops().gss_release_buffer(&ignored, &text);
            };
        } else if (major != GSS_S_FAILURE || minor != MINOR_NO_MEMORY) {
            a.problem = "major " + std::to_string(major) + " minor " + std::to_string(minor);
        } else if (text.length != 0 || text.value != nullptr) {
            a.problem = "status_string not emptied";
        } else if (messageContext != 0) {
            a.problem = "message_context not 0";
        } else {
            a.problem = expectNoLogLine();
        }
        return a;
    };
}

const AllocCase kCases[] = {
    {"UseridPassword", 3,
     userPassword(kUser.data(), kUser.length(), kPassword.data(), kPassword.length())},
    {"UseridPasswordMissingValues", 3, userPassword(nullptr, 0, nullptr, 0)},
    {"AccessToken", 3, accessToken(kToken.data(), kToken.length())},
    {"EmptyAccessToken", 2, accessToken(kToken.data(), 0)},
    {"ApiKey", 3, apiKey(kToken.data(), kToken.length())},
    {"EmptyApiKey", 2, apiKey(nullptr, 0)},
    {"ProcessServerPrincipalName", 2, principalName},
    {"InitSecContextDefaultTarget", 3, firstContextCall(false, 0, false)},
    {"InitSecContextMutual", 3, firstContextCall(true, GSS_C_MUTUAL_FLAG, false)},
    {"InitSecContextBadInputToken", 2, firstContextCall(true, 0, true)},
    {"InitSecContextSecondCall", 0, secondContextCall},
    {"DisplayStatusSuccess", 1, displayStatus(0, GSS_C_GSS_CODE)},
    {"DisplayStatusMajor", 1, displayStatus(GSS_S_FAILURE, GSS_C_GSS_CODE)},
    {"DisplayStatusMinor", 1, displayStatus(MINOR_NO_MEMORY, GSS_C_MECH_CODE)},
};

class AllocationFailure : public ::testing::TestWithParam<AllocCase> {};

TEST_P(AllocationFailure, EveryPointFailsCleanlyAloneAndWithAllAfterIt) {
    const AllocCase &c = GetParam();
    for (bool allAfter : {false, true}) {
        for (int failAt = 1;; ++failAt) {
            SCOPED_TRACE(std::string("failing allocation ") + std::to_string(failAt) +
                         (allAfter ? " and all after it" : " alone"));
            // The loop has no bound of its own. With 3 allocations, steps 1 to 3 must fail and
            // step 4 must succeed; a fifth step stops the whole test here, including the second
            // plan.
            ASSERT_LE(failAt, c.allocations + 1) << "the loop must end";
            Attempt attempt = c.run(qelvux::test::alloc_hooks::Plan{failAt, allAfter});
            int attempted = qelvux::test::alloc_hooks::allocationCount();
            // Read before release, while a failed call's leftovers still count. After a success,
            // blocks may rightly be live, so the value is judged only on the failure path.
            int live = qelvux::test::alloc_hooks::liveTrackedBlocks();
            // The hook count decides which outcome is due, not the call's own result. A call that
            // hid a failed allocation and claimed success therefore ends at the EXPECT_FALSE
            // below.
            if (qelvux::test::alloc_hooks::failedCount() == 0) {
                // The operation needed fewer allocations than failAt: it must succeed.
                ASSERT_TRUE(attempt.succeeded) << attempt.problem;
                EXPECT_EQ(attempted, c.allocations);
                attempt.release();
                EXPECT_EQ(qelvux::test::alloc_hooks::liveTrackedBlocks(), 0)
                    << "leaked after release";
                break;
            }
            EXPECT_FALSE(attempt.succeeded);
            EXPECT_EQ(attempt.problem, "");
            EXPECT_EQ(live, 0) << "a failed call left blocks allocated";
            qelvux::test::alloc_hooks::reset();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, AllocationFailure, ::testing::ValuesIn(kCases),
                         qelvux::test::CaseName());

}  // namespace
