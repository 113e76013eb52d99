// SPDX-License-Identifier: Apache-2.0
// secrets_alloc_test.cpp - a password, access token or API key never goes back to the allocator
// readable: the allocator's free observer looks at every block the plug-in releases, on the
// success paths and on every allocation-failure path, and no failure report carries a piece of
// the secret either.
#include <gtest/gtest.h>
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "alloc_hooks.h"
#include "canary.h"
#include "case_name.h"
#include "credentials.h"
#include "plugin_fixture.h"

using qelvux::test::CanaryIndex;
using qelvux::test::HostBytes;
using qelvux::test::ops;
using qelvux::test::takeLogLines;

namespace {

// What the observer saw between arm() and the end of a case. Fixed size: it runs inside free().
struct FreeWatch {
    // Borrowed from the test, which must keep the index alive for as long as the observer is
    // installed.
    const CanaryIndex *secret = nullptr;
    // In the wipe test, slot 0 is the credential's secret and slot 1 the output token. The failure
    // tests leave both null and rely on the search alone.
    static constexpr int kWatched = 2;
    const void *watched[kWatched] = {};
    // Kept apart from allZero, so that a block that was never freed is not reported as one freed
    // unwiped.
    bool seen[kWatched] = {};
    bool allZero[kWatched] = {};
    int freed = 0;
    int holdingSecret = 0;
};

// Gets each released block while its bytes can still be read, with the FreeWatch as context. It
// runs inside free(), so it must not allocate; it just updates counters and flags.
void observe(const void *block, size_t size, void *context) {
    auto *watch = static_cast<FreeWatch *>(context);
    ++watch->freed;
    if (watch->secret->foundIn(block, size)) {
        // Counts blocks, not matches: a block with several pieces of the secret adds one.
        ++watch->holdingSecret;
    }
    for (int i = 0; i < FreeWatch::kWatched; ++i) {
        if (block == watch->watched[i]) {
            watch->seen[i] = true;
            watch->allZero[i] = qelvux::test::allZeroBytes(block, size);
        }
    }
}

// ---- the credential kinds, each with a secret of a telling length ----

struct SecretCase {
    const char *name;
    int32_t kind;
    // Also the exact size expected of the block in which the plug-in keeps its copy.
    size_t length;
};

void PrintTo(const SecretCase &row, std::ostream *out) {
    *out << row.name;
}

const SecretCase kSecretCases[] = {
    {"ShortPassword", CRED_KIND_USERID_PASSWORD, 12},
    {"PasswordAtLimit", CRED_KIND_USERID_PASSWORD, 1064},
    {"AccessToken", CRED_KIND_ACCESS_TOKEN, 300},
    {"AccessTokenAtLimit", CRED_KIND_ACCESS_TOKEN, 8192},
    {"ApiKey", CRED_KIND_API_KEY, 40},
    {"ApiKeyAtLimit", CRED_KIND_API_KEY, 8192},
};

// The user ID is no secret and is not wiped; it shares no piece with any canary.
const HostBytes kUser("alice");

// Hides the three different signatures behind one, so the tests can be driven by kind. The default
// branch serves the API key kind.
int32_t generate(int32_t kind, const HostBytes &secret, gss_cred_id_t *handle, const char **text,
                 int32_t *length) {
    switch (kind) {
        case CRED_KIND_USERID_PASSWORD:
            return ops().GenerateInitialCredential(kUser.data(), kUser.length(), nullptr, 0, 0,
                                                   secret.data(), secret.length(), nullptr, 0,
                                                   nullptr, nullptr, handle, nullptr, text, length);
        case CRED_KIND_ACCESS_TOKEN:
            return ops().GenerateInitialCredAccessToken(secret.data(), secret.length(), nullptr, 0,
                                                        nullptr, 0, 0, handle, nullptr, text,
                                                        length);
        default:
            return ops().GenerateInitialCredApiKey(secret.data(), secret.length(), nullptr, 0,
                                                   nullptr, 0, 0, handle, nullptr, text, length);
    }
}

// Passes no flags and no input token, so a successful exchange is complete after this single call.
OM_uint32 firstCall(gss_cred_id_t credential, gss_ctx_id_t *context, gss_buffer_t token,
                    OM_uint32 *minor) {
    return ops().gss_init_sec_context(minor, credential, context, GSS_C_NO_NAME, GSS_C_NO_OID, 0, 0,
                                      GSS_C_NO_CHANNEL_BINDINGS, GSS_C_NO_BUFFER, nullptr, token,
                                      nullptr, nullptr);
}

class SecretWipe : public ::testing::TestWithParam<SecretCase> {};

TEST_P(SecretWipe, TheSecretCopyAndTheTokenAreZeroWhenFreed) {
    const SecretCase &c = GetParam();
    std::string secret = qelvux::test::canary(c.length);
    HostBytes secretBytes(secret);
    // Built from the same string as the host's bytes, so it finds pieces of exactly the secret
    // that the plug-in receives.
    CanaryIndex index(secret);
    FreeWatch w;
    w.secret = &index;
    // Installed before the credential is made and kept until the test ends, so the releases below
    // are seen.
    qelvux::test::alloc_hooks::ObserverScope watching(observe, &w);

    qelvux::test::alloc_hooks::arm(qelvux::test::alloc_hooks::Plan{});
    gss_cred_id_t credential = GSS_C_NO_CREDENTIAL;
    const char *text = nullptr;
    int32_t length = 0;
    int32_t code = generate(c.kind, secretBytes, &credential, &text, &length);
    ASSERT_EQ(code, PLUGIN_OK);
    // The record is the plug-in's own; the test knows its layout to find the secret's block.
    w.watched[0] = credential->secret;
    ASSERT_NE(w.watched[0], nullptr);
    // The copy has exactly the secret's length, with no terminating zero, so the later zero check
    // covers the secret and nothing else.
    ASSERT_EQ(qelvux::test::alloc_hooks::trackedSize(w.watched[0]), c.length);

    gss_ctx_id_t context = GSS_C_NO_CONTEXT;
    gss_buffer_desc token{0, nullptr};
    OM_uint32 minor = 0;
    ASSERT_EQ(firstCall(credential, &context, &token, &minor), GSS_S_COMPLETE);
    // Noted before gss_release_buffer, which gives up the block.
    w.watched[1] = token.value;
    // The search must be able to see the secret where it legitimately is.
    ASSERT_TRUE(index.foundIn(token.value, static_cast<size_t>(token.length)));

    ops().gss_release_buffer(&minor, &token);
    ops().gss_delete_sec_context(&minor, &context, nullptr);
    ops().gss_release_cred(&minor, &credential);
    // Comes after the releases and before the expectations, so that the test's own reporting stays
    // out of the tracking.
    qelvux::test::alloc_hooks::disarm();

    EXPECT_TRUE(w.seen[0]) << "the secret's block was not freed";
    EXPECT_TRUE(w.allZero[0]) << "the secret's block was freed unwiped";
    EXPECT_TRUE(w.seen[1]) << "the token's block was not freed";
    EXPECT_TRUE(w.allZero[1]) << "the token's block was freed unwiped";
    // Covers all the freed blocks, not just the two watched ones, so a stray copy in another block
    // would be caught.
    EXPECT_EQ(w.holdingSecret, 0);
    // Record, user ID, secret, token, context record, name copy.
    EXPECT_EQ(w.freed, 6);
    EXPECT_EQ(qelvux::test::alloc_hooks::liveTrackedBlocks(), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SecretWipe, ::testing::ValuesIn(kSecretCases),
                         qelvux::test::CaseName());

// ---- every allocation failure, with the secret watched ----

// One armed call; returns what the host was handed back as text, and releases what succeeded.
struct FailureRun {
    bool succeeded = false;
    std::vector<std::string> received;  // error texts and log lines
};

using SecretOperation =
    std::function<FailureRun(const HostBytes &, qelvux::test::alloc_hooks::Plan)>;

// Returns a closure that makes one credential under the given plan. The rows of the failure table
// can then treat credential and context operations alike.
SecretOperation credentialOperation(int32_t kind) {
    return [kind](const HostBytes &secret, qelvux::test::alloc_hooks::Plan plan) {
        FailureRun run;
        gss_cred_id_t credential = GSS_C_NO_CREDENTIAL;
        const char *text = nullptr;
        int32_t length = 0;
        // The plan covers the plug-in's call alone; the strings gathered afterwards must not be
        // made to fail.
        qelvux::test::alloc_hooks::arm(plan);
        int32_t code = generate(kind, secret, &credential, &text, &length);
        qelvux::test::alloc_hooks::disarm();
        run.succeeded = code == PLUGIN_OK;
        if (text != nullptr) {
            // Copied with its reported length, so the search looks at exactly what the host was
            // told to read.
            run.received.emplace_back(text, static_cast<size_t>(length));
        }
        OM_uint32 minor = 0;
        // Runs whether or not the call succeeded. After a failure there may be no credential, so
        // the status is ignored.
        ops().gss_release_cred(&minor, &credential);
        return run;
    };
}

// Builds the credential without failures and applies the plan to the context call alone, so failAt
// counts the allocations of gss_init_sec_context.
SecretOperation contextOperation(int32_t kind, OM_uint32 flags) {
    return [kind, flags](const HostBytes &secret, qelvux::test::alloc_hooks::Plan plan) {
        FailureRun run;
        gss_cred_id_t credential = GSS_C_NO_CREDENTIAL;
        const char *text = nullptr;
        int32_t length = 0;
        // Tracked too, so that its release is watched; the plan counts from the rearm.
        qelvux::test::alloc_hooks::arm(qelvux::test::alloc_hooks::Plan{});
        // The result is not checked here: without a credential the context call would not succeed
        // either, and the run would count as failed.
        generate(kind, secret, &credential, &text, &length);
        gss_ctx_id_t context = GSS_C_NO_CONTEXT;
        gss_buffer_desc token{0, nullptr};
        OM_uint32 minor = 0;
        qelvux::test::alloc_hooks::rearm(plan);
        OM_uint32 major = ops().gss_init_sec_context(
            &minor, credential, &context, GSS_C_NO_NAME, GSS_C_NO_OID, flags, 0,
            GSS_C_NO_CHANNEL_BINDINGS, GSS_C_NO_BUFFER, nullptr, &token, nullptr, nullptr);
        qelvux::test::alloc_hooks::disarm();
        // A mutual exchange answers its first call with GSS_S_CONTINUE_NEEDED. Without that status
        // here, its row would never count as a success and the loop over failing allocations would
        // run into its limit.
        run.succeeded = major == GSS_S_COMPLETE || major == GSS_S_CONTINUE_NEEDED;
        // The context call has no error text parameter, so its reports are gathered from the log.
        for (const qelvux::test::LogLine &line : takeLogLines()) {
            run.received.push_back(line.text);
        }
        // After a failure some of these handles may be empty; the releases run regardless, so that
        // nothing tracked stays live for the caller's check.
        ops().gss_release_buffer(&minor, &token);
        ops().gss_delete_sec_context(&minor, &context, nullptr);
        ops().gss_release_cred(&minor, &credential);
        return run;
    };
}

struct FailureCase {
    const char *name;
    size_t secretLength;
    SecretOperation run;
};

void PrintTo(const FailureCase &row, std::ostream *out) {
    *out << row.name;
}

// The second argument of contextOperation is the request flags: 0 asks for the exchange that one
// call completes, 2 for the mutual one. The last row uses a secret at the largest length that the
// wipe test covers.
const FailureCase kFailureCases[] = {
    {"UseridPassword", 64, credentialOperation(CRED_KIND_USERID_PASSWORD)},
    {"AccessToken", 64, credentialOperation(CRED_KIND_ACCESS_TOKEN)},
    {"ApiKey", 64, credentialOperation(CRED_KIND_API_KEY)},
    {"ContextFromPassword", 64, contextOperation(CRED_KIND_USERID_PASSWORD, 0)},
    {"MutualContextFromAccessToken", 64, contextOperation(CRED_KIND_ACCESS_TOKEN, 2)},
    {"ContextFromApiKey", 8192, contextOperation(CRED_KIND_API_KEY, 0)},
};

class SecretUnderAllocationFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SecretUnderAllocationFailure, NoFreedBlockAndNoReportHoldsAPieceOfIt) {
    const FailureCase &c = GetParam();
    std::string secret = qelvux::test::canary(c.secretLength);
    HostBytes secretBytes(secret);
    CanaryIndex index(secret);
    int freed = 0;
    // First a single allocation fails and the later ones work, then everything from that point on
    // fails, which also starves the clean-up and reporting code.
    for (bool allAfter : {false, true}) {
        bool succeeded = false;
        // Moves the failure one allocation further each time and stops at the first run that
        // succeeds, since the plan then points past the last allocation. An operation with three
        // allocations fails for 1, 2 and 3 and succeeds for 4.
        for (int failAt = 1; !succeeded; ++failAt) {
            SCOPED_TRACE(std::string("failing allocation ") + std::to_string(failAt) +
                         (allAfter ? " and all after it" : " alone"));
            // Keeps the loop finite if an operation never succeeds. It leaves room for seven
            // failing steps before a success at 8.
            ASSERT_LE(failAt, 8) << "the loop must end";
            FreeWatch w;
            w.secret = &index;
            FailureRun run;
            {
                // The inner block removes the observer before the checks below, so the watch holds
                // just what happened during the run.
                qelvux::test::alloc_hooks::ObserverScope watching(observe, &w);
                run = c.run(secretBytes, qelvux::test::alloc_hooks::Plan{failAt, allAfter});
            }
            succeeded = run.succeeded;
            EXPECT_EQ(w.holdingSecret, 0) << "a freed block still held the secret";
            // Summed over the runs, because a single run may free nothing, for example when its
            // very first allocation fails.
            freed += w.freed;
            for (const std::string &text : run.received) {
                EXPECT_FALSE(index.foundIn(text)) << text;
            }
            EXPECT_EQ(qelvux::test::alloc_hooks::liveTrackedBlocks(), 0);
            // Comes after the check for live blocks, so that the next step starts from fresh
            // counts.
            qelvux::test::alloc_hooks::reset();
        }
    }
    // Without this, an observer that was never called would let the checks above pass unnoticed.
    EXPECT_GT(freed, 0) << "the observer saw nothing";
}

INSTANTIATE_TEST_SUITE_P(Operations, SecretUnderAllocationFailure,
                         ::testing::ValuesIn(kFailureCases), qelvux::test::CaseName());

}  // namespace
