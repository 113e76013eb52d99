// SPDX-License-Identifier: Apache-2.0
// canary_test.cpp - canary credentials, names and tokens through every failure path and the
// success paths: apart from the authentication token itself, nothing the host receives (error
// texts, log lines, status texts) may carry a piece of them.
#include <gtest/gtest.h>
#include <stdint.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "canary.h"
#include "case_name.h"
#include "plugin_fixture.h"

using qelvux::test::CanaryIndex;
using qelvux::test::HostBytes;
using qelvux::test::ops;
using qelvux::test::plugin;
using qelvux::test::takeLogLines;

namespace {

// Each scenario feeds recognisable canary bytes to the plug-in as credentials, names or server
// replies, and a Received gathers the error, log and status texts that come back. The
// parameterised test then searches those texts for a piece of any canary and checks how many there
// were, so a scenario that yields too few texts fails instead of passing unsearched. This constant
// is put in the minor status before a call; finding it afterwards means the call wrote none.
constexpr OM_uint32 kUnwritten = 0xDEADu;

// Each a different stretch of the canary cycle; the lengths reach past every limit.
const std::string kUser = qelvux::test::canary(1065, 1);
// One byte more than the 1064 that PasswordCredentialMade uses, so a prefix can sit on the limit
// or just past it.
const std::string kPassword = qelvux::test::canary(1065, 2);
// Likewise one past the 8192 bytes of the token credentials that succeed.
const std::string kToken = qelvux::test::canary(8193, 3);
const std::string kName = qelvux::test::canary(40, 4);
const std::string kReply = qelvux::test::canary(64, 5);

// Everything the host got back in one scenario, token bytes excepted.
class Received {
  public:
    // One error adds two entries: the text by its length and the text up to its terminator, which
    // would reveal bytes beyond the stated length. Scenario counts therefore rise by 2 for each
    // error text; a null text adds nothing.
    void errorText(const char *text, int32_t length) {
        if (text != nullptr) {
            texts_.emplace_back(text, length > 0 ? static_cast<size_t>(length) : 0);
            texts_.emplace_back(text);  // up to the terminator as well
        }
    }

    // Taking the lines also removes them; otherwise the test's closing call would add those that
    // init has already recorded and the counts would not hold.
    void logLines() {
        for (const qelvux::test::LogLine &line : takeLogLines()) {
            texts_.push_back(line.text);
        }
    }

    // The texts a host shows for a failing GSS-API call.
    void status(OM_uint32 major, OM_uint32 minor) {
        // Both values are successes, the second meaning that another call is due, so neither has a
        // failure text to look at.
        if (major != GSS_S_COMPLETE && major != GSS_S_CONTINUE_NEEDED) {
            describe(major, GSS_C_GSS_CODE);
        }
        if (minor != kUnwritten) {
            describe(minor, GSS_C_MECH_CODE);
        }
    }

    const std::vector<std::string> &texts() const {
        return texts_;
    }

  private:
    // Records a text only when the plug-in supplies one, so a failed lookup shows up as a wrong
    // count. The bytes are copied before the buffer is released.
    void describe(OM_uint32 value, int32_t type) {
        OM_uint32 minor = 0;
        OM_uint32 messageContext = 0;
        gss_buffer_desc text{0, nullptr};
        if (ops().gss_display_status(&minor, value, type, GSS_C_NO_OID, &messageContext, &text) ==
            GSS_S_COMPLETE) {
            texts_.push_back(qelvux::test::bufferBytes(text));
        }
        ops().gss_release_buffer(&minor, &text);
    }

    std::vector<std::string> texts_;
};

// ---- host-side calls that feed a Received ----

struct Bytes {
    // A borrowed pointer with a length that need not be true: scenarios pass negative lengths and
    // a null pointer on purpose.
    const char *data;
    int32_t length;
};

// Does no range check, so that prefix(c.user, -1) reaches the plug-in unchanged. The bytes must
// outlive the result.
Bytes prefix(const HostBytes &bytes, int32_t length) {
    return Bytes{bytes.data(), length};
}

// The user bytes fill two argument pairs, and the password bytes also serve as the new password,
// so these inputs hold canaries as well. newPasswordLen 0 means that no new password is given.
// With nullHandle the plug-in gets no place for its result.
gss_cred_id_t userPassword(Received *got, Bytes user, Bytes password, int32_t newPasswordLen,
                           bool nullHandle = false) {
    gss_cred_id_t handle = GSS_C_NO_CREDENTIAL;
    const char *text = nullptr;
    int32_t length = 0;
    ops().GenerateInitialCredential(user.data, user.length, user.data, user.length, 0,
                                    password.data, password.length, password.data, newPasswordLen,
                                    nullptr, nullptr, nullHandle ? nullptr : &handle, nullptr,
                                    &text, &length);
    got->errorText(text, length);
    return handle;
}

// Both token functions share a signature, so a single call serves either kind. The token is
// repeated in three argument pairs to put canary bytes in each.
gss_cred_id_t tokenCredential(Received *got, bool apiKey, Bytes token, bool nullHandle = false) {
    gss_cred_id_t handle = GSS_C_NO_CREDENTIAL;
    const char *text = nullptr;
    int32_t length = 0;
    auto generate = apiKey ? ops().GenerateInitialCredApiKey : ops().GenerateInitialCredAccessToken;
    generate(token.data, token.length, token.data, token.length, token.data, token.length, 0,
             nullHandle ? nullptr : &handle, nullptr, &text, &length);
    got->errorText(text, length);
    return handle;
}

// Returns whatever handle the plug-in left, which stays GSS_C_NO_NAME if it wrote none; the caller
// releases it.
gss_name_t name(Received *got, Bytes bytes) {
    gss_name_t handle = GSS_C_NO_NAME;
    const char *text = nullptr;
    int32_t length = 0;
    ops().ProcessServerPrincipalName(bytes.data, bytes.length, &handle, &text, &length);
    got->errorText(text, length);
    return handle;
}

// One gss_init_sec_context call; the token it hands out is released unread.
OM_uint32 init(Received *got, gss_cred_id_t credential, gss_ctx_id_t *context, gss_name_t target,
               OM_uint32 flags, gss_buffer_t input) {
    // Preset so that status() can tell a minor status the plug-in wrote from one it left alone.
    OM_uint32 minor = kUnwritten;
    gss_buffer_desc token{0, nullptr};
    OM_uint32 major = ops().gss_init_sec_context(&minor, credential, context, target, GSS_C_NO_OID,
                                                 flags, 0, GSS_C_NO_CHANNEL_BINDINGS, input,
                                                 nullptr, &token, nullptr, nullptr);
    got->logLines();
    got->status(major, minor);
    OM_uint32 ignored = 0;
    // The token legitimately carries the secret, so it is freed without being recorded.
    ops().gss_release_buffer(&ignored, &token);
    return major;
}

// Takes copies of the handles, so the caller's own variables are not cleared and must not be used
// again. Pass the GSS_C_NO_ constants for what a scenario does not have.
void release(gss_cred_id_t credential, gss_name_t target, gss_ctx_id_t context) {
    OM_uint32 minor = 0;
    ops().gss_release_cred(&minor, &credential);
    ops().gss_release_name(&minor, &target);
    ops().gss_delete_sec_context(&minor, &context, nullptr);
}

// ---- the scenarios ----

struct Canaries {
    // Copies of the canaries made for one test run; the pointers handed to the plug-in point into
    // them.
    HostBytes user{kUser};
    HostBytes password{kPassword};
    HostBytes token{kToken};
    HostBytes name{kName};
    HostBytes reply{kReply};
};

struct Scenario {
    const char *name;
    // Counted after the doubling in errorText: one refused credential gives 2, and a failing
    // context call gives 2 or 3.
    size_t texts;  // how many texts the host receives: the check is never vacuous
    std::function<void(const Canaries &, Received *)> run;
};

void PrintTo(const Scenario &row, std::ostream *out) {
    *out << row.name;
}

// A context from a canary credential of each kind, driven through a failure.
using ContextFailure = std::function<void(Received *, gss_cred_id_t, const Canaries &)>;

// Runs failure once per credential kind and then releases the credential; a context or name made
// inside failure is released there. Counts of scenarios built on this are multiples of 3.
void withEachKind(const Canaries &c, Received *got, const ContextFailure &failure) {
    // Takes any texts from the setup calls, keeping them out of the scenario's count.
    Received unused;
    const std::array<gss_cred_id_t, 3> credentials = {
        userPassword(&unused, prefix(c.user, 64), prefix(c.password, 64), 0),
        tokenCredential(&unused, false, prefix(c.token, 8192)),
        tokenCredential(&unused, true, prefix(c.token, 300)),
    };
    for (gss_cred_id_t credential : credentials) {
        failure(got, credential, c);
        release(credential, GSS_C_NO_NAME, GSS_C_NO_CONTEXT);
    }
}

const Scenario kScenarios[] = {
    // Credentials: one error text each on failure, none on success.
    {"PasswordCredentialMade", 0,
     [](const Canaries &c, Received *got) {
         // 1064 bytes are still accepted for both user and password; UseridTooLong and
         // PasswordTooLong below add a single byte.
         release(userPassword(got, prefix(c.user, 1064), prefix(c.password, 1064), 0),
                 GSS_C_NO_NAME, GSS_C_NO_CONTEXT);
     }},
    {"NewPasswordRefused", 0,
     [](const Canaries &c, Received *got) {
         // The count of 0 states that a 5-byte new password brings no error text.
         userPassword(got, prefix(c.user, 64), prefix(c.password, 64), 5);
     }},
    {"PasswordNullHandle", 2,
     [](const Canaries &c, Received *got) {
         userPassword(got, prefix(c.user, 64), prefix(c.password, 64), 0, true);
     }},
    {"UseridTooLong", 2,
     [](const Canaries &c, Received *got) {
         userPassword(got, prefix(c.user, 1065), prefix(c.password, 64), 0);
     }},
    {"PasswordTooLong", 2,
     [](const Canaries &c, Received *got) {
         userPassword(got, prefix(c.user, 64), prefix(c.password, 1065), 0);
     }},
    {"NegativeLengths", 4,
     [](const Canaries &c, Received *got) {
         // Two calls with one error text each, recorded twice: 4.
         userPassword(got, prefix(c.user, -1), prefix(c.password, 64), 0);
         userPassword(got, prefix(c.user, 64), prefix(c.password, -64), 0);
     }},
    {"TokenCredentialsMade", 0,
     [](const Canaries &c, Received *got) {
         release(tokenCredential(got, false, prefix(c.token, 8192)), GSS_C_NO_NAME,
                 GSS_C_NO_CONTEXT);
         release(tokenCredential(got, true, prefix(c.token, 8192)), GSS_C_NO_NAME,
                 GSS_C_NO_CONTEXT);
     }},
    {"TokenCredentialFailures", 16,
     [](const Canaries &c, Received *got) {
         // Two kinds, four failing calls each, two entries per error text: 2 * 4 * 2 = 16.
         for (bool apiKey : {false, true}) {
             tokenCredential(got, apiKey, prefix(c.token, 64), true);
             tokenCredential(got, apiKey, prefix(c.token, 8193));
             tokenCredential(got, apiKey, prefix(c.token, -1));
             tokenCredential(got, apiKey, Bytes{nullptr, 64});
         }
     }},
    // Names: the server's name is host data too.
    {"NamesMadeAndRefused", 0,
     [](const Canaries &c, Received *got) {
         // The name functions give no error text in any of these cases, neither for a null pointer
         // nor for length 0.
         release(GSS_C_NO_CREDENTIAL, name(got, prefix(c.name, 40)), GSS_C_NO_CONTEXT);
         name(got, Bytes{nullptr, 40});
         name(got, prefix(c.name, 0));
     }},
    // Contexts: a log line and a major-status text for each failure, a minor-status text where
    // the failure carries one; three credential kinds each.
    {"ContextHandleNull", 6,
     [](const Canaries &c, Received *got) {
         // The null is the address of the context handle, so no context can come back and none is
         // released. Log line and major text for three kinds make 6.
         withEachKind(c, got, [](Received *r, gss_cred_id_t credential, const Canaries &) {
             init(r, credential, nullptr, GSS_C_NO_NAME, 0, GSS_C_NO_BUFFER);
         });
     }},
    {"CanaryNameRefused", 6,
     [](const Canaries &c, Received *got) {
         withEachKind(c, got, [](Received *r, gss_cred_id_t credential, const Canaries &canaries) {
             Received unused;
             gss_name_t target = name(&unused, prefix(canaries.name, 40));
             gss_ctx_id_t context = GSS_C_NO_CONTEXT;
             // The name handle itself is made without complaint; the mismatch surfaces here, when
             // a context is asked for.
             init(r, credential, &context, target, 0, GSS_C_NO_BUFFER);
             release(GSS_C_NO_CREDENTIAL, target, context);
         });
     }},
    {"CanaryInputTokenOnFirstCall", 9,
     [](const Canaries &c, Received *got) {
         withEachKind(c, got, [](Received *r, gss_cred_id_t credential, const Canaries &canaries) {
             // The const_cast is needed because the buffer's value pointer is not const. This
             // failure also sets a minor status, so the count is 3 * 3 = 9.
             gss_buffer_desc input{static_cast<uint64_t>(canaries.reply.length()),
                                   const_cast<char *>(canaries.reply.data())};
             gss_ctx_id_t context = GSS_C_NO_CONTEXT;
             init(r, credential, &context, GSS_C_NO_NAME, 0, &input);
             release(GSS_C_NO_CREDENTIAL, GSS_C_NO_NAME, context);
         });
     }},
    {"CompletedContextCycle", 15,
     [](const Canaries &c, Received *got) {
         withEachKind(c, got, [](Received *r, gss_cred_id_t credential, const Canaries &) {
             gss_ctx_id_t context = GSS_C_NO_CONTEXT;
             // The same handle goes through all four calls. The first and last add no text; the
             // two failures between them give five, a log line and a major text each and one minor
             // text, so 3 * 5 = 15.
             init(r, credential, &context, GSS_C_NO_NAME, 0, GSS_C_NO_BUFFER);  // completes
             init(r, credential, &context, GSS_C_NO_NAME, 0, GSS_C_NO_BUFFER);  // too high
             init(r, credential, &context, GSS_C_NO_NAME, 0, GSS_C_NO_BUFFER);  // invalid
             init(r, credential, &context, GSS_C_NO_NAME, 0, GSS_C_NO_BUFFER);  // completes
             release(GSS_C_NO_CREDENTIAL, GSS_C_NO_NAME, context);
         });
     }},
    {"MutualExchangeWithCanaryReply", 0,
     [](const Canaries &c, Received *got) {
         withEachKind(c, got, [](Received *r, gss_cred_id_t credential, const Canaries &canaries) {
             gss_buffer_desc reply{static_cast<uint64_t>(canaries.reply.length()),
                                   const_cast<char *>(canaries.reply.data())};
             gss_ctx_id_t context = GSS_C_NO_CONTEXT;
             // The first call asks for mutual authentication and leaves the context waiting; the
             // second brings the reply. The count of 0 also shows that neither success logs a line
             // or writes a minor status.
             init(r, credential, &context, GSS_C_NO_NAME, GSS_C_MUTUAL_FLAG, GSS_C_NO_BUFFER);
             init(r, credential, &context, GSS_C_NO_NAME, GSS_C_MUTUAL_FLAG, &reply);
             release(GSS_C_NO_CREDENTIAL, GSS_C_NO_NAME, context);
         });
     }},
    {"SecondCallWithoutCredential", 6,
     [](const Canaries &c, Received *got) {
         withEachKind(c, got, [](Received *r, gss_cred_id_t credential, const Canaries &) {
             gss_ctx_id_t context = GSS_C_NO_CONTEXT;
             init(r, credential, &context, GSS_C_NO_NAME, GSS_C_MUTUAL_FLAG, GSS_C_NO_BUFFER);
             // The context is already under way, yet the call fails without a credential. Only
             // this second call contributes texts: 2 for each of three kinds.
             init(r, GSS_C_NO_CREDENTIAL, &context, GSS_C_NO_NAME, 0, GSS_C_NO_BUFFER);
             release(GSS_C_NO_CREDENTIAL, GSS_C_NO_NAME, context);
         });
     }},
    // The trivial operations, handed canary pointers where they take one.
    {"TrivialOperations", 2,
     [](const Canaries &c, Received *got) {
         // text and length are reused by the calls below, and the expected 2 leaves room for just
         // one error text among the three recordings.
         const char *text = nullptr;
         int32_t length = 0;
         ops().FreeInitInfo(const_cast<char *>(c.password.data()), &text, &length);
         got->errorText(text, length);
         ops().ReleaseToken(const_cast<char *>(c.token.data()), &text, &length);
         got->errorText(text, length);
         ops().ReleaseErrorText(c.password.data());
         ops().TerminatePlugin(&text, &length);
         got->errorText(text, length);
     }},
};

class CanaryPaths : public ::testing::TestWithParam<Scenario> {};

TEST_P(CanaryPaths, NothingTheHostReceivesCarriesAPiece) {
    // Static, so the indexes are built once and shared by all scenarios.
    static const CanaryIndex kIndexes[] = {CanaryIndex(kUser), CanaryIndex(kPassword),
                                           CanaryIndex(kToken), CanaryIndex(kName),
                                           CanaryIndex(kReply)};
    const Scenario &s = GetParam();
    Canaries canaries;
    Received got;
    s.run(canaries, &got);
    // Picks up log lines from calls that did not go through init, such as the credential
    // functions.
    got.logLines();
    // An EXPECT, so the search below still runs over whatever texts there are when the count is
    // off.
    EXPECT_EQ(got.texts().size(), s.texts);
    for (const std::string &text : got.texts()) {
        for (const CanaryIndex &index : kIndexes) {
            EXPECT_FALSE(index.foundIn(text)) << text;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, CanaryPaths, ::testing::ValuesIn(kScenarios),
                         qelvux::test::CaseName());

// The search itself: it finds a piece of a canary among other bytes, and none of the plug-in's
// own texts looks like one.
TEST(CanarySearch, FindsAPieceAndNoPlugInTextHoldsOne) {
    CanaryIndex index(kPassword);
    // Six consecutive canary bytes are recognised and five are not. A leak shorter than six bytes
    // thus goes undetected, and chance matches in ordinary text are kept down.
    EXPECT_TRUE(index.foundIn("error: " + kPassword.substr(500, 6) + "."));
    EXPECT_FALSE(index.foundIn("error: " + kPassword.substr(500, 5) + "."));
    Received got;
    // Inclusive of the last value. Each pass records a major and a minor text, so the 18 expected
    // below are nine minor values times two.
    for (OM_uint32 minor = 0; minor <= MINOR_NO_DESCRIPTION; ++minor) {
        got.status(GSS_S_FAILURE, minor);
    }
    ASSERT_EQ(got.texts().size(), 18u);
    for (const std::string &text : got.texts()) {
        for (const std::string &secret : {kUser, kPassword, kToken, kName, kReply}) {
            EXPECT_FALSE(CanaryIndex(secret).foundIn(text)) << text;
        }
    }
}

}  // namespace
