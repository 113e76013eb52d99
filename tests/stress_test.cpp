// SPDX-License-Identifier: Apache-2.0
// stress_test.cpp - many threads at once, each on its own handles and all on shared read-only
// credential and name handles, with failing calls among them so that log lines race and status
// texts made at once, while one more thread keeps re-running the entry point; and contexts from
// shared handles of every kind. ThreadSanitizer checks this file's build.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gss_handles.h"
#include "hex.h"
#include "init_call.h"
#include "plugin_fixture.h"
#include "token_model.h"

using qelvux::test::HostBytes;
using qelvux::test::ops;
using qelvux::test::plugin;

namespace {

// Each of the 8 workers makes 5 failing calls in each of its 400 rounds, so a clean run of the
// first test logs 16000 lines, 3200 of each kind.
constexpr int kWorkers = 8;
constexpr int kRounds = 400;

// ---- the log functions the entry-point thread switches between ----

const char *const kExpectedLines[] = {
    "QELVUXauth::kvrvux_gss_init_sec_context error: kvrvux_gss_init_sec_context: context_handle "
    "== NULL",
    "QELVUXauth::kvrvux_gss_init_sec_context error: kvrvux_gss_init_sec_context: Principle name "
    "mismatch",
    "QELVUXauth::kvrvux_gss_init_sec_context error: kvrvux_gss_init_sec_context: No credentials",
    "QELVUXauth::kvrvux_gss_init_sec_context error: kvrvux_gss_init_sec_context: bad input_token",
    "QELVUXauth::kvrvux_gss_init_sec_context error: context count too high!",
};

// Taken from the array, so a line added there gets its own counter. The totals then only agree if
// failingCalls makes that line once per round too.
constexpr size_t kLineKinds = sizeof kExpectedLines / sizeof kExpectedLines[0];

// Atomic because the log functions run on whichever worker thread made the failing call, several
// at a time.
std::atomic<int> g_linesToFirst{0};
std::atomic<int> g_linesToSecond{0};
std::atomic<int> g_badLines{0};
// Indexed like kExpectedLines, so the order of that array decides which counter belongs to which
// line.
std::atomic<int> g_linesOfKind[kLineKinds];

// Whole, at level 2, and one of the lines the failing calls make.
void checkLine(int32_t level, const char *line, int32_t length) {
    for (size_t kind = 0; kind < kLineKinds; ++kind) {
        const char *expected = kExpectedLines[kind];
        // The order of the tests matters: once the length is known to equal that of the expected
        // text, comparing length + 1 bytes stays inside the expected string, and the extra byte
        // checks that the line ends in a zero.
        if (level == 2 && length == static_cast<int32_t>(strlen(expected)) &&
            memcmp(line, expected, static_cast<size_t>(length) + 1) == 0) {
            g_linesOfKind[kind].fetch_add(1);
            return;
        }
    }
    // Reached when no kind matches, so a torn line, a wrong level or a wrong length all end up
    // here.
    g_badLines.fetch_add(1);
}

// Differs from secondLog only in the counter it raises. Two functions are needed so that the
// entry-point thread has a real change of pointer to race against the workers.
int32_t firstLog(int32_t level, const char *line, int32_t length) {
    checkLine(level, line, length);
    g_linesToFirst.fetch_add(1);
    return 0;
}

int32_t secondLog(int32_t level, const char *line, int32_t length) {
    checkLine(level, line, length);
    g_linesToSecond.fetch_add(1);
    return 0;
}

// ---- one worker ----

struct Credential {
    // A plain handle without an owner: copying the struct copies the handle, and whoever made it
    // has to release it exactly once.
    gss_cred_id_t handle = GSS_C_NO_CREDENTIAL;
    std::string token;  // what a context made from it must hand out
};

// Workers report through this and leave the EXPECT checks to the main thread, which reads it after
// joining them.
struct WorkerResult {
    // Counts the calls that should log, not the lines seen, so it can be held against the log
    // functions' own counters.
    int expectedLines = 0;
    std::string problem;  // the first thing that went wrong
};

// One thread's work. It makes a credential and a name of its own each round, uses them next to the
// shared ones and releases them again, while the shared handles are only read.
class Worker {
  public:
    Worker(int id, const Credential &shared, gss_name_t sharedName, gss_name_t wrongName)
        : id_(id), shared_(shared), sharedName_(sharedName), wrongName_(wrongName) {}

    WorkerResult run() {
        // Stops after the first round with a problem, but finishes that round, so its handles
        // still go through release().
        for (int round = 0; round < kRounds && result_.problem.empty(); ++round) {
            Credential own = makeCredential(round);
            gss_name_t ownName = makeName(round);
            establish(own, ownName, round);
            // round + 1 makes the shared handles take the other path: in round 0 the worker's own
            // context completes in one call, while the shared one goes through a mutual exchange.
            establish(shared_, sharedName_, round + 1);
            failingCalls(own);
            describe(round);
            release(&own, &ownName);
        }
        return result_;
    }

  private:
    // Keeps the first problem only, since later ones are often just its consequences.
    void check(bool ok, const std::string &what) {
        if (!ok && result_.problem.empty()) {
            result_.problem = "worker " + std::to_string(id_) + ": " + what;
        }
    }

    Credential makeCredential(int round) {
        Credential made;
        // Unique to worker and round, as in "secret-3-17", so bytes from another thread's
        // credential can't pass for this one's.
        std::string secret = "secret-" + std::to_string(id_) + "-" + std::to_string(round);
        HostBytes secretBytes(secret);
        // The stale text and the length 7 show that a successful call clears both and does not
        // merely leave them alone.
        const char *text = "stale";
        int32_t length = 7;
        int32_t code = 0;
        // The remainder is used directly as the credential kind, so the kinds take turns from
        // round to round.
        int32_t kind = round % 3;
        if (kind == CRED_KIND_USERID_PASSWORD) {
            std::string user = "user" + std::to_string(id_);
            HostBytes userBytes(user);
            code = ops().GenerateInitialCredential(userBytes.data(), userBytes.length(), nullptr, 0,
                                                   0, secretBytes.data(), secretBytes.length(),
                                                   nullptr, 0, nullptr, nullptr, &made.handle,
                                                   nullptr, &text, &length);
            made.token = qelvux::test::modelAuthToken(kind, user, secret);
        } else {
            // Both functions take the same arguments, so one pointer serves for the two kinds that
            // have no user ID.
            auto generate = kind == CRED_KIND_API_KEY ? ops().GenerateInitialCredApiKey
                                                      : ops().GenerateInitialCredAccessToken;
            code = generate(secretBytes.data(), secretBytes.length(), nullptr, 0, nullptr, 0, 0,
                            &made.handle, nullptr, &text, &length);
            // For these kinds the model is given a user ID of a single zero byte, which is not the
            // same as an empty one.
            made.token = qelvux::test::modelAuthToken(kind, std::string(1, '\0'), secret);
        }
        check(code == PLUGIN_OK && text == nullptr && length == 0 && made.handle != nullptr,
              "credential kind " + std::to_string(kind) + " code " + std::to_string(code));
        return made;
    }

    // The longer form is 10 characters, a zero byte and 4 more, hence the explicit 15: without it
    // std::string would stop at the zero and both forms would be the same.
    gss_name_t makeName(int round) {
        // Every other round the accepted form with a zero byte and trailing bytes.
        HostBytes name(round % 2 == 0 ? std::string("QELVUXauth")
                                      : std::string("QELVUXauth\0tail", 15));
        gss_name_t handle = GSS_C_NO_NAME;
        const char *text = "stale";
        int32_t length = 7;
        int32_t code =
            ops().ProcessServerPrincipalName(name.data(), name.length(), &handle, &text, &length);
        check(code == PLUGIN_OK && text == nullptr && length == 0 && handle != nullptr, "name");
        return handle;
    }

    // Runs one context from creation to deletion. An even round completes in a single call and an
    // odd one takes two, and either way exactly one token comes out.
    void establish(const Credential &credential, gss_name_t name, int round) {
        bool mutual = round % 2 == 1;
        gss_ctx_id_t context = GSS_C_NO_CONTEXT;
        gss_buffer_desc token{0, nullptr};
        // A value to be left alone: successful calls don't write minor_status, so 77 must still be
        // there.
        OM_uint32 minor = 77;
        OM_uint32 retFlags = 0;
        OM_uint32 major = ops().gss_init_sec_context(
            &minor, credential.handle, &context, name, GSS_C_NO_OID, mutual ? GSS_C_MUTUAL_FLAG : 0,
            0, GSS_C_NO_CHANNEL_BINDINGS, GSS_C_NO_BUFFER, nullptr, &token, &retFlags, nullptr);
        check(major == (mutual ? GSS_S_CONTINUE_NEEDED : GSS_S_COMPLETE) && minor == 77,
              "first call major " + std::to_string(major));
        // Each context must give the bytes of its own credential, also while other threads build
        // tokens from the same shared handle.
        check(qelvux::test::bufferBytes(token) == credential.token, "token bytes");
        if (mutual) {
            // The cast is needed because the descriptor's value pointer is not const.
            gss_buffer_desc reply{3, const_cast<char *>("srv")};
            // `token` still holds the first call's buffer. The second call hands out no token, so
            // the buffer stays in place to be released once below.
            major = ops().gss_init_sec_context(&minor, credential.handle, &context, name,
                                               GSS_C_NO_OID, 0, 0, GSS_C_NO_CHANNEL_BINDINGS,
                                               &reply, nullptr, &token, nullptr, nullptr);
            check(major == GSS_S_COMPLETE, "second call major " + std::to_string(major));
        }
        ops().gss_release_buffer(&minor, &token);
        // The release has to clear the descriptor too, so that a second release of it would find
        // nothing to free.
        check(token.value == nullptr && token.length == 0, "token released");
        check(ops().gss_delete_sec_context(&minor, &context, nullptr) == GSS_S_COMPLETE &&
                  context == nullptr,
              "context deleted");
    }

    // Every call but the one that completes logs exactly one line.
    void failingCalls(const Credential &own) {
        // The calls form one sequence over a single context variable. The first three must leave
        // it empty, the refused input creates a context, and after a deletion the last two
        // complete a new one and call it again.
        OM_uint32 minor = 0;
        gss_buffer_desc out{0, nullptr};
        gss_ctx_id_t context = GSS_C_NO_CONTEXT;
        auto init = [&](gss_cred_id_t cred, gss_ctx_id_t *ctx, gss_name_t name,
                        gss_buffer_t input) {
            return ops().gss_init_sec_context(&minor, cred, ctx, name, GSS_C_NO_OID, 0, 0,
                                              GSS_C_NO_CHANNEL_BINDINGS, input, nullptr, &out,
                                              nullptr, nullptr);
        };
        // Wraps each call that must log and counts it before it is made, so the expected total
        // doesn't depend on the outcome.
        auto failing = [&](gss_cred_id_t cred, gss_ctx_id_t *ctx, gss_name_t name,
                           gss_buffer_t input) {
            ++result_.expectedLines;
            return init(cred, ctx, name, input);
        };
        check(failing(own.handle, nullptr, sharedName_, nullptr) == GSS_S_NO_CONTEXT,
              "null context");
        check(failing(own.handle, &context, wrongName_, nullptr) == GSS_S_BAD_NAME && !context,
              "wrong name");
        check(failing(GSS_C_NO_CREDENTIAL, &context, sharedName_, nullptr) == GSS_S_BAD_NAME &&
                  !context,
              "no credential");
        // An empty buffer is still an input token, so the first call is refused with minor 2,
        // though it leaves a context behind.
        gss_buffer_desc input{0, nullptr};
        check(failing(shared_.handle, &context, nullptr, &input) == GSS_S_FAILURE && minor == 2 &&
                  context != nullptr && out.value == nullptr,
              "input token on a first call");
        // Needed before the next step: on the context left by the refusal, the call would complete
        // without a token and the comparison with shared_.token would fail.
        ops().gss_delete_sec_context(&minor, &context, nullptr);

        check(init(shared_.handle, &context, nullptr, nullptr) == GSS_S_COMPLETE &&
                  qelvux::test::bufferBytes(out) == shared_.token,
              "complete with the default target");
        ops().gss_release_buffer(&minor, &out);
        // The context has completed, so its counter steps from -1 to 0 and the call fails with
        // minor 4. With this, each entry of kExpectedLines has been logged once in the round.
        check(failing(shared_.handle, &context, nullptr, nullptr) == GSS_S_FAILURE && minor == 4,
              "completed context called again");
        ops().gss_delete_sec_context(&minor, &context, nullptr);
    }

    void describe(int round) {
        constexpr OM_uint32 kUntouchedMinor = 0xA5A5A5A5u;
        OM_uint32 minor = kUntouchedMinor;
        OM_uint32 messageContext = 5;
        gss_buffer_desc text{0, nullptr};
        // Runs through 0 to 8 with a different start in each worker: worker 3 in round 7 asks for
        // 10 % 9 = 1.
        auto value = static_cast<OM_uint32>((id_ + round) % 9);
        OM_uint32 major = ops().gss_display_status(&minor, value, GSS_C_MECH_CODE, GSS_C_NO_OID,
                                                   &messageContext, &text);
        // The length includes the terminating zero, so an empty text would have length 1 and more
        // than 1 is required. The start value 5 shows that the message context is really set to 0.
        check(major == GSS_S_COMPLETE && messageContext == 0 && minor == kUntouchedMinor &&
                  text.value != nullptr && text.length > 1 &&
                  static_cast<const char *>(text.value)[text.length - 1] == '\0',
              "status text " + std::to_string(value));
        ops().gss_release_buffer(&minor, &text);
    }

    // Both handles must come back null, which keeps the caller from using or releasing them again.
    void release(Credential *own, gss_name_t *ownName) {
        OM_uint32 minor = 0;
        check(ops().gss_release_cred(&minor, &own->handle) == GSS_S_COMPLETE && !own->handle,
              "credential released");
        check(ops().gss_release_name(&minor, ownName) == GSS_S_COMPLETE && !*ownName,
              "name released");
    }

    int id_;
    // A reference, so the credential must outlive the worker. The test holds to this by joining
    // its threads before it releases the shared handles.
    const Credential &shared_;
    gss_name_t sharedName_;
    gss_name_t wrongName_;
    WorkerResult result_;
};

// Compares a table from a repeated call with the first one. Equal entries mean that calling the
// entry point again hands out the same functions and doesn't move them under running threads.
bool sameOperations(const ClientAuthFunctionTable &a, const ClientAuthFunctionTable &b) {
    return a.tableVersion == b.tableVersion && a.pluginKind == b.pluginKind &&
           a.QueryDefaultLogin == b.QueryDefaultLogin &&
           a.GenerateInitialCredential == b.GenerateInitialCredential &&
           a.gss_init_sec_context == b.gss_init_sec_context &&
           a.gss_release_buffer == b.gss_release_buffer &&
           a.GenerateInitialCredApiKey == b.GenerateInitialCredApiKey;
}

TEST(Stress, ThreadsOnOwnAndSharedHandlesWhileTheEntryPointIsCalledAgain) {
    const qelvux::host::Plugin &loaded = plugin();
    const char *text = nullptr;
    int32_t length = 0;
    ClientAuthFunctionTable table{};
    // Done before any worker starts, so there is a log function in place for the first failing
    // call, and `table` is complete before other threads read it.
    ASSERT_EQ(loaded.init(2, &table, firstLog, &text, &length), PLUGIN_OK);

    HostBytes user("shared-user");
    HostBytes password("shared-password");
    Credential shared;
    qelvux::host::ErrorText error;
    ASSERT_EQ(qelvux::host::generateCredential(loaded, user.data(), user.length(), password.data(),
                                               password.length(), &shared.handle, &error),
              PLUGIN_OK);
    shared.token =
        qelvux::test::modelAuthToken(CRED_KIND_USERID_PASSWORD, user.str(), password.str());
    HostBytes ownName("QELVUXauth");
    // Differs from the accepted name in case only. The plug-in still makes a handle for it, and
    // the refusal comes later, when a context is asked for.
    HostBytes otherName("QELVUXAUTH");
    gss_name_t sharedName = GSS_C_NO_NAME;
    gss_name_t wrongName = GSS_C_NO_NAME;
    ASSERT_EQ(qelvux::host::processServerPrincipalName(loaded, ownName.data(), ownName.length(),
                                                       &sharedName, &error),
              PLUGIN_OK);
    ASSERT_EQ(qelvux::host::processServerPrincipalName(loaded, otherName.data(), otherName.length(),
                                                       &wrongName, &error),
              PLUGIN_OK);

    // The counters are global, so they are cleared for a run that repeats the test in the same
    // process.
    g_linesToFirst = 0;
    g_linesToSecond = 0;
    g_badLines = 0;
    for (std::atomic<int> &count : g_linesOfKind) {
        count = 0;
    }
    std::atomic<bool> workersDone{false};
    std::atomic<int> reinitProblems{0};
    std::thread reinit([&] {
        // At least a few calls even if the workers finish first.
        for (int i = 0; !workersDone.load() || i < 20; ++i) {
            ClientAuthFunctionTable again{};
            const char *againText = "stale";
            int32_t againLength = 5;
            HostLogFunction log = i % 2 == 0 ? secondLog : firstLog;
            // The first argument runs through 2, 3 and 4 while the log function alternates, so all
            // six pairs come up every six calls. The text and length must be cleared each time.
            if (loaded.init(2 + i % 3, &again, log, &againText, &againLength) != PLUGIN_OK ||
                againText != nullptr || againLength != 0 || !sameOperations(again, table)) {
                reinitProblems.fetch_add(1);
            }
        }
    });

    // Sized before the threads start, so the vector doesn't move and each worker writes an element
    // of its own without a lock.
    std::vector<WorkerResult> results(kWorkers);
    std::vector<std::thread> workers;
    for (int id = 0; id < kWorkers; ++id) {
        // id is captured by value because the loop changes it while the threads run. The rest is
        // captured by reference and stays alive until the joins.
        workers.emplace_back([&, id] {
            results[static_cast<size_t>(id)] = Worker(id, shared, sharedName, wrongName).run();
        });
    }
    for (std::thread &worker : workers) {
        worker.join();
    }
    // Set only after the last worker has ended, so that log functions are switched for as long as
    // lines are being made.
    workersDone = true;
    reinit.join();

    int expectedLines = 0;
    for (const WorkerResult &result : results) {
        EXPECT_EQ(result.problem, "");
        expectedLines += result.expectedLines;
    }
    // Which of the two functions gets a line depends on timing, so only the sum is fixed. The
    // counters are final here, as all threads have been joined.
    EXPECT_EQ(g_linesToFirst + g_linesToSecond, expectedLines);
    EXPECT_EQ(g_badLines, 0);
    // Each round of failing calls makes one line of each kind: none lost or told as another.
    for (size_t kind = 0; kind < kLineKinds; ++kind) {
        // Multiplied rather than divided, so no remainder can be lost: 3200 * 5 must be exactly
        // 16000.
        EXPECT_EQ(g_linesOfKind[kind] * static_cast<int>(kLineKinds), expectedLines)
            << kExpectedLines[kind];
    }
    EXPECT_EQ(reinitProblems, 0);

    OM_uint32 minor = 0;
    ops().gss_release_name(&minor, &sharedName);
    ops().gss_release_name(&minor, &wrongName);
    ops().gss_release_cred(&minor, &shared.handle);
}

// ---- contexts from shared handles of every kind ----

using namespace qelvux::test;
using namespace std::string_literals;

// Runs body(thread index) on kWorkers threads started together and waits for all of them.
template <typename Body>
void onThreads(Body body) {
    // Each thread gets its own copy of body, but a lambda's reference captures still point at the
    // caller's variables. They stay valid because this function returns only after the last join.
    std::vector<std::thread> threads;
    for (int index = 0; index < kWorkers; ++index) {
        threads.emplace_back(body, index);
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
}

// Keeps the handle together with the token that each context made from it must hand out, so the
// threads need only read access to the pair.
struct SharedCredential {
    OwnedCredential handle;
    std::string expectedToken;
};

TEST(Stress, ContextsFromSharedHandlesOfEveryKindEachGetTheirOwnToken) {
    // 8 characters with a zero byte among them plus 300 more make 308 bytes. The s suffix keeps
    // the zero, and a token built with C string functions would be cut short there.
    const std::string secret = "s\0ecret-"s + std::string(300, 'k');
    SharedCredential credentials[3] = {
        {userPasswordCredential("shared-user", secret),
         modelUserPasswordToken("shared-user", secret)},
        {apiKeyCredential(secret), modelTokenKindToken(CRED_KIND_API_KEY, secret)},
        {accessTokenCredential(secret), modelTokenKindToken(CRED_KIND_ACCESS_TOKEN, secret)},
    };
    OwnedName name = ownName();
    constexpr int kSharedRounds = 300;
    // One list per thread, so problems can be added without a lock.
    std::vector<std::string> problems[kWorkers];

    onThreads([&](int index) {
        for (int round = 0; round < kSharedRounds; ++round) {
            // In any one round threads 0, 3 and 6 read the same credential while the others read
            // the remaining two, and each thread moves on to the next kind in the following round.
            const SharedCredential &credential = credentials[(index + round) % 3];
            bool mutual = (round % 2) == 1;
            gss_ctx_id_t context = GSS_C_NO_CONTEXT;
            InitArgs args;
            args.credential = credential.handle.get();
            args.context = &context;
            // Every fifth round uses the default target, which is accepted just like the plug-in's
            // own name.
            args.target = round % 5 == 0 ? GSS_C_NO_NAME : name.get();
            args.reqFlags = mutual ? GSS_C_MUTUAL_FLAG : 0;
            InitOutputs first;
            OM_uint32 major = initSecContext(args, &first);
            if (major != (mutual ? GSS_S_CONTINUE_NEEDED : GSS_S_COMPLETE) ||
                first.tokenUntouched()) {
                problems[index].push_back("first call answered " + std::to_string(major));
                // Without the expected result and token there is nothing to compare, so the thread
                // goes on to its next round.
                continue;
            }
            if (bufferBytes(first.token) != credential.expectedToken) {
                problems[index].push_back("round " + std::to_string(round) + ": token " +
                                          toHex(bufferBytes(first.token)));
            }
            if (mutual) {
                // args is used again unchanged, with the mutual flag still set. The context is
                // past its first call, so it completes anyway and hands out no further token.
                InitOutputs second;
                if (initSecContext(args, &second) != GSS_S_COMPLETE || !second.tokenUntouched()) {
                    problems[index].push_back("second call misbehaved");
                }
            }
            OM_uint32 minor = 0;
            ops().gss_release_buffer(&minor, &first.token);
            // The token was released just above and the context is deleted here. Both must read as
            // empty afterwards, or a later use could reach freed memory.
            if (ops().gss_delete_sec_context(&minor, &context, GSS_C_NO_BUFFER) != GSS_S_COMPLETE ||
                first.token.value != nullptr || context != GSS_C_NO_CONTEXT) {
                problems[index].push_back("release misbehaved");
            }
        }
    });

    for (int index = 0; index < kWorkers; ++index) {
        // front() would be undefined on an empty vector, but GoogleTest evaluates the streamed
        // message only when the expectation fails, and then there is at least one entry.
        EXPECT_TRUE(problems[index].empty()) << "thread " << index << ": " << problems[index].size()
                                             << " problems, first: " << problems[index].front();
    }
    EXPECT_TRUE(loggedNothing());
    // The shared handles are unchanged by all that reading.
    for (const SharedCredential &credential : credentials) {
        // One more context per credential, made after the threads have ended, must still give the
        // token worked out before they started.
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

}  // namespace
