// concurrency_test.cpp - many threads establishing contexts at once from shared credential and
// name handles, failing calls logging at once, and status texts made at once.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "gss_handles.h"
#include "hex.h"
#include "init_call.h"
#include "plugin_fixture.h"
#include "token_model.h"

using namespace testing_support;
using namespace std::string_literals;

namespace {

// Several threads call the plug-in at once on shared handles, and the results are judged after the
// threads have been joined. onThreads gives each thread its index, which selects its work and its
// own slot for findings, so the tests need no lock. Expected tokens come from a separate model,
// computed before the threads start. The three tests cover context creation, log lines from
// failing calls, and status texts.
constexpr int kThreads = 8;

// Runs body(thread index) on kThreads threads started together and waits for all of them.
template <typename Body>
void onThreads(Body body) {
    // Each thread gets its own copy of body, but a lambda capturing by reference still reaches the
    // caller's locals. They stay valid because this function does not return before the joins.
    std::vector<std::thread> threads;
    for (int index = 0; index < kThreads; ++index) {
        threads.emplace_back(body, index);
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
}

struct SharedCredential {
    OwnedCredential handle;
    std::string expectedToken;
};

TEST(Concurrency, ContextsFromSharedHandlesEachGetTheirOwnToken) {
    // The s suffix keeps the embedded zero byte: the secret is 8 + 300 = 308 bytes, where a plain
    // literal would end after its first character.
    const std::string secret = "s\0ecret-"s + std::string(300, 'k');
    SharedCredential credentials[3] = {
        {userPasswordCredential("shared-user", secret),
         modelUserPasswordToken("shared-user", secret)},
        {apiKeyCredential(secret), modelTokenKindToken(CRED_KIND_API_KEY, secret)},
        {accessTokenCredential(secret), modelTokenKindToken(CRED_KIND_ACCESS_TOKEN, secret)},
    };
    OwnedName name = ownName();
    constexpr int kRounds = 300;
    // One list per thread, written by that thread alone and read after the join.
    std::vector<std::string> problems[kThreads];

    onThreads([&](int index) {
        for (int round = 0; round < kRounds; ++round) {
            // In round 0 threads 0 to 7 take credentials 0, 1, 2, 0, 1, 2, 0, 1, so each one is in
            // use by several threads. Credential, mutual flag and missing name cycle with periods
            // 3, 2 and 5, so 30 rounds meet each combination and 300 rounds meet it ten times.
            const SharedCredential &credential = credentials[(index + round) % 3];
            bool mutual = (round % 2) == 1;
            gss_ctx_id_t context = GSS_C_NO_CONTEXT;
            InitArgs args;
            args.credential = credential.handle.get();
            args.context = &context;
            args.target = round % 5 == 0 ? GSS_C_NO_NAME : name.get();
            args.reqFlags = mutual ? GSS_C_MUTUAL_FLAG : 0;
            InitOutputs first;
            OM_uint32 major = initSecContext(args, &first);
            if (major != (mutual ? GSS_S_CONTINUE_NEEDED : GSS_S_COMPLETE) ||
                first.tokenUntouched()) {
                problems[index].push_back("first call answered " + std::to_string(major));
                continue;
            }
            if (bufferBytes(first.token) != credential.expectedToken) {
                problems[index].push_back("round " + std::to_string(round) + ": token " +
                                          toHex(bufferBytes(first.token)));
            }
            // The second call reuses args and so continues the same context; it must complete
            // without handing out another token.
            if (mutual) {
                InitOutputs second;
                if (initSecContext(args, &second) != GSS_S_COMPLETE || !second.tokenUntouched()) {
                    problems[index].push_back("second call misbehaved");
                }
            }
            OM_uint32 minor = 0;
            ops().gss_release_buffer(&minor, &first.token);
            // Releasing must also reset the caller's token pointer and context handle, not merely
            // return success.
            if (ops().gss_delete_sec_context(&minor, &context, GSS_C_NO_BUFFER) != GSS_S_COMPLETE ||
                first.token.value != nullptr || context != GSS_C_NO_CONTEXT) {
                problems[index].push_back("release misbehaved");
            }
        }
    });

    for (int index = 0; index < kThreads; ++index) {
        // front() is evaluated only when the expectation fails, which means the list has an entry;
        // on an empty list it would be undefined.
        EXPECT_TRUE(problems[index].empty()) << "thread " << index << ": " << problems[index].size()
                                             << " problems, first: " << problems[index].front();
    }
    EXPECT_TRUE(loggedNothing());
    // The shared handles are unchanged by all that reading.
    for (const SharedCredential &credential : credentials) {
        OwnedContext context;
        InitArgs args;
        args.credential = credential.handle.get();
        args.context = context.out();
        InitOutputs outputs;
        ASSERT_EQ(initSecContext(args, &outputs), GSS_S_COMPLETE);
        OwnedBuffer token(outputs.token);
        EXPECT_TRUE(sameBytes(bufferBytes(token.get()), credential.expectedToken));
    }
}

// Each failing call forms its line in a buffer of its own: lines logged at once arrive whole.
TEST(Concurrency, FailingCallsLogWholeLinesAtOnce) {
    OwnedCredential credential = userPasswordCredential("u", "p");
    OwnedName refused = principalName("QELVUXauthX");
    constexpr int kCallsPerKind = 2;

    onThreads([&](int) {
        for (int call = 0; call < kCallsPerKind; ++call) {
            InitOutputs outputs;
            InitArgs nullHandle;
            // No context is set in these arguments, which produces the null-handle line. The next
            // two calls share one context variable and fail for the name and for the credential.
            nullHandle.credential = credential.get();
            initSecContext(nullHandle, &outputs);

            gss_ctx_id_t context = GSS_C_NO_CONTEXT;
            InitArgs badName;
            badName.credential = credential.get();
            badName.context = &context;
            badName.target = refused.get();
            initSecContext(badName, &outputs);

            InitArgs noCredential;
            noCredential.context = &context;
            initSecContext(noCredential, &outputs);
        }
    });

    std::map<std::string, int> counts;
    for (const LogLine &line : takeLogLines()) {
        SCOPED_TRACE(line.text);
        EXPECT_EQ(line.level, 2);
        EXPECT_EQ(static_cast<size_t>(line.length), line.text.size());
        // The whole text is the key, so a torn or mixed line becomes a key of its own.
        ++counts[line.text];
    }
    const int kExpected = kThreads * kCallsPerKind;
    // Check the size before the lookups below: operator[] inserts a missing key and would change
    // it. Each of the three lines is due 8 * 2 = 16 times.
    EXPECT_EQ(counts.size(), 3u);
    EXPECT_EQ(counts[kLineNullContextHandle.text], kExpected);
    EXPECT_EQ(counts[kLineNameMismatch.text], kExpected);
    EXPECT_EQ(counts[kLineNoCredentials.text], kExpected);
}

TEST(Concurrency, StatusTextsAtOnce) {
    std::vector<int> wrong(kThreads, 0);
    onThreads([&](int index) {
        for (int round = 0; round < 200; ++round) {
            OM_uint32 minor = kMinorSentinel;
            // Starts at 1 so that the check for 0 proves the call wrote it; the minor status, by
            // contrast, must keep its sentinel.
            OM_uint32 messageContext = 1;
            gss_buffer_desc text = {0, nullptr};
            // Cycles through the values 0 to 8, with neighbouring threads on different ones at the
            // same round.
            OM_uint32 value = static_cast<OM_uint32>((index + round) % 9);
            OM_uint32 major = ops().gss_display_status(&minor, value, GSS_C_MECH_CODE, GSS_C_NO_OID,
                                                       &messageContext, &text);
            // The length includes the terminator, so at least 2 means that the text has a
            // character in it.
            if (major != GSS_S_COMPLETE || text.value == nullptr || text.length < 2 ||
                static_cast<const char *>(text.value)[text.length - 1] != '\0' ||
                minor != kMinorSentinel || messageContext != 0) {
                ++wrong[static_cast<size_t>(index)];
            }
            ops().gss_release_buffer(&minor, &text);
        }
    });
    for (int index = 0; index < kThreads; ++index) {
        EXPECT_EQ(wrong[static_cast<size_t>(index)], 0) << "thread " << index;
    }
}

}  // namespace
