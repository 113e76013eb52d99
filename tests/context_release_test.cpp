// SPDX-License-Identifier: Apache-2.0
// context_release_test.cpp - gss_delete_sec_context and gss_release_buffer, and the token's
// independence from the handles it was made from.
#include <gtest/gtest.h>

#include <string>

#include "alloc_hooks.h"
#include "credentials.h"
#include "gss_handles.h"
#include "hex.h"
#include "init_call.h"
#include "plugin_fixture.h"
#include "token_model.h"

using namespace qelvux::test;
using namespace std::string_literals;

namespace {

// ---- gss_delete_sec_context frees a context in any state ----

class DeleteInState : public ::testing::TestWithParam<ContextState> {};

// driveTo brings the context into the state under test, and the contextCount check stops the case
// if the setup missed that state, so a delete is not judged against the wrong one. The minor
// status starts as a sentinel and has to survive both deletes, because gss_delete_sec_context
// stores none.
TEST_P(DeleteInState, FreesClearsTheVariableAndEmptiesTheOutputToken) {
    OwnedCredential credential = userPasswordCredential("u", "p");
    gss_ctx_id_t context = GSS_C_NO_CONTEXT;
    driveTo(GetParam(), credential.get(), &context);
    ASSERT_EQ(contextCount(context), expectedCount(GetParam()));

    // Whatever the output token points to is not the plug-in's to free.
    char hostByte = 'h';
    // Length 1 with a real address looks like a live token, so clearing by the first delete and no
    // write by the second both show up.
    gss_buffer_desc output = {1, &hostByte};
    OM_uint32 minor = kMinorSentinel;
    EXPECT_EQ(ops().gss_delete_sec_context(&minor, &context, &output), GSS_S_COMPLETE);
    EXPECT_EQ(context, GSS_C_NO_CONTEXT);
    EXPECT_EQ(output.length, 0u);
    EXPECT_EQ(output.value, nullptr);
    EXPECT_EQ(minor, kMinorSentinel);

    // A second delete through the same variable finds nothing and writes nothing.
    output = {1, &hostByte};
    // The first delete set the variable to GSS_C_NO_CONTEXT, so there is no context left. The
    // output was refilled beforehand because the first call had emptied it.
    EXPECT_EQ(ops().gss_delete_sec_context(&minor, &context, &output), GSS_S_NO_CONTEXT);
    EXPECT_EQ(output.length, 1u);
    EXPECT_EQ(output.value, &hostByte);
    EXPECT_EQ(minor, kMinorSentinel);
    takeLogLines();
}

// The output token is optional: the context is freed and the variable cleared without one. This
// runs over the same states with an API key credential, where the test above uses a user ID and
// password.
TEST_P(DeleteInState, AcceptsANullOutputToken) {
    OwnedCredential credential = apiKeyCredential("k");
    gss_ctx_id_t context = GSS_C_NO_CONTEXT;
    driveTo(GetParam(), credential.get(), &context);
    OM_uint32 minor = kMinorSentinel;
    EXPECT_EQ(ops().gss_delete_sec_context(&minor, &context, GSS_C_NO_BUFFER), GSS_S_COMPLETE);
    EXPECT_EQ(context, GSS_C_NO_CONTEXT);
    EXPECT_EQ(minor, kMinorSentinel);
    takeLogLines();
}

// Both DeleteInState tests run once for each state listed, so a new ContextState is covered only
// after it is added here.
INSTANTIATE_TEST_SUITE_P(States, DeleteInState,
                         ::testing::Values(ContextState::kAwaiting,
                                           ContextState::kAwaitingWithoutToken,
                                           ContextState::kAwaitingAfterEmptyInput,
                                           ContextState::kCompleted, ContextState::kCountZero),
                         [](const auto &generated) {
                             // gtest needs these names to be unique within the suite and free of
                             // spaces and punctuation, which stateName therefore has to respect.
                             return std::string(stateName(generated.param));
                         });

// A null pointer to the variable and a variable holding GSS_C_NO_CONTEXT get the same answer, and
// in both cases even the output token stays as the host left it.
TEST(DeleteSecContext, NothingToDeleteWritesNothing) {
    char hostByte = 'h';
    for (bool nullPointer : {true, false}) {
        SCOPED_TRACE(nullPointer ? "null context_handle" : "null context");
        gss_ctx_id_t context = GSS_C_NO_CONTEXT;
        gss_buffer_desc output = {1, &hostByte};
        OM_uint32 minor = kMinorSentinel;
        EXPECT_EQ(ops().gss_delete_sec_context(&minor, nullPointer ? nullptr : &context, &output),
                  GSS_S_NO_CONTEXT);
        EXPECT_EQ(output.length, 1u);
        EXPECT_EQ(output.value, &hostByte);
        EXPECT_EQ(minor, kMinorSentinel);
        EXPECT_EQ(
            ops().gss_delete_sec_context(&minor, nullPointer ? nullptr : &context, GSS_C_NO_BUFFER),
            GSS_S_NO_CONTEXT);
    }
}

// ---- gss_release_buffer ----

gss_buffer_desc freshToken(gss_cred_id_t credential) {
    // Without GSS_C_MUTUAL_FLAG being requested here, the single call is expected to complete,
    // unlike the first call in TokenLifetime, which asks for it and has to continue.
    gss_ctx_id_t context = GSS_C_NO_CONTEXT;
    InitArgs args;
    args.credential = credential;
    args.context = &context;
    InitOutputs outputs;
    EXPECT_EQ(initSecContext(args, &outputs), GSS_S_COMPLETE);
    // The context goes first, so the caller gets a token with no context behind it and has to
    // release that token itself.
    releaseHandle(&context);
    return outputs.token;
}

gss_buffer_desc freshStatusText() {
    gss_buffer_desc text = {0, nullptr};
    OM_uint32 minor = kMinorSentinel;
    OM_uint32 messageContext = 0;
    // Mechanism status 5 has a text, so this yields an allocated buffer that the caller must
    // release.
    EXPECT_EQ(
        ops().gss_display_status(&minor, 5, GSS_C_MECH_CODE, GSS_C_NO_OID, &messageContext, &text),
        GSS_S_COMPLETE);
    return text;
}

TEST(ReleaseBuffer, FreesTokensAndStatusTextsAndASecondReleaseIsHarmless) {
    OwnedCredential credential = userPasswordCredential("user", "secret");
    for (bool isToken : {true, false}) {
        SCOPED_TRACE(isToken ? "token" : "status text");
        gss_buffer_desc buffer = isToken ? freshToken(credential.get()) : freshStatusText();
        // Releasing an empty buffer also answers GSS_S_COMPLETE, so without these two assertions
        // the test could pass with no block ever freed.
        ASSERT_NE(buffer.value, nullptr);
        ASSERT_GT(buffer.length, 0u);
        OM_uint32 minor = kMinorSentinel;
        EXPECT_EQ(ops().gss_release_buffer(&minor, &buffer), GSS_S_COMPLETE);
        EXPECT_EQ(buffer.length, 0u);
        EXPECT_EQ(buffer.value, nullptr);
        // The first release left length 0 and a null value, and that is what keeps this call from
        // freeing the same block twice.
        EXPECT_EQ(ops().gss_release_buffer(&minor, &buffer), GSS_S_COMPLETE);
        EXPECT_EQ(buffer.length, 0u);
        EXPECT_EQ(buffer.value, nullptr);
        EXPECT_EQ(minor, kMinorSentinel);
    }
}

// Buffers that hold nothing of the plug-in's are left exactly as they are; a free of the host's
// stack byte here would crash the test.
TEST(ReleaseBuffer, LeavesBuffersWithoutABlockAlone) {
    char hostByte = 'h';
    struct Row {
        const char *name;
        gss_buffer_desc buffer;
    };
    // A block counts as present only when both fields are set. The row {5, nullptr} must come back
    // with its length still 5, so release may not zero the fields when it had nothing to free.
    const Row kRows[] = {
        {"length 0, value set", {0, &hostByte}},
        {"length 5, value null", {5, nullptr}},
        {"length 0, value null", {0, nullptr}},
    };
    for (const Row &row : kRows) {
        SCOPED_TRACE(row.name);
        // The call gets a copy, so the row keeps the values to compare with.
        gss_buffer_desc buffer = row.buffer;
        OM_uint32 minor = kMinorSentinel;
        EXPECT_EQ(ops().gss_release_buffer(&minor, &buffer), GSS_S_COMPLETE);
        EXPECT_EQ(buffer.length, row.buffer.length);
        EXPECT_EQ(buffer.value, row.buffer.value);
        EXPECT_EQ(minor, kMinorSentinel);
    }
    OM_uint32 minor = kMinorSentinel;
    EXPECT_EQ(ops().gss_release_buffer(&minor, GSS_C_NO_BUFFER), GSS_S_COMPLETE);
    EXPECT_EQ(minor, kMinorSentinel);
    EXPECT_EQ(hostByte, 'h');
}

// ---- the token, the context and the handles live independently ----

// Releasing the credential wipes its secret; a token that pointed into the credential, the name
// or the context would change here.
TEST(TokenLifetime, TokenOutlivesCredentialNameAndContext) {
    const std::string userid = "alice";
    // The s suffix keeps the zero byte and what follows it: five bytes, where a plain C string
    // would end after "pa". A token built by looking for a terminator would differ from the model.
    const std::string password = "pa\0ss"s;
    OwnedCredential credential = userPasswordCredential(userid, password);
    OwnedName name = ownName();
    gss_ctx_id_t context = GSS_C_NO_CONTEXT;
    InitArgs args;
    args.credential = credential.get();
    args.context = &context;
    args.target = name.get();
    // Mutual authentication makes the first call end in GSS_S_CONTINUE_NEEDED, which leaves a live
    // context and a gap between two calls in which the name can be released.
    args.reqFlags = GSS_C_MUTUAL_FLAG;
    InitOutputs first;
    ASSERT_EQ(initSecContext(args, &first), GSS_S_CONTINUE_NEEDED);
    OwnedBuffer token(first.token);

    // args.target still refers to this name, so it is set to GSS_C_NO_NAME before args is used
    // again.
    releaseHandle(name.out());
    // The second call reads no credential record, but it must still be given one; any will do.
    OwnedCredential other = accessTokenCredential("other");
    args.credential = other.get();
    args.target = GSS_C_NO_NAME;
    InitOutputs second;
    EXPECT_EQ(initSecContext(args, &second), GSS_S_COMPLETE);
    releaseHandle(credential.out());
    OM_uint32 minor = kMinorSentinel;
    ASSERT_EQ(ops().gss_delete_sec_context(&minor, &context, GSS_C_NO_BUFFER), GSS_S_COMPLETE);

    // The comparison comes last, once the name, the credential and the context are all gone. The
    // expected token is built from the local strings, not from any of those handles.
    EXPECT_EQ(toHex(bufferBytes(token.get())), toHex(modelUserPasswordToken(userid, password)));
}

// ---- the blocks that hold a secret are wiped before they go back ----

// The two blocks a test watches, and what each held when it was freed.
struct WipeWatch {
    const void *secret = nullptr;
    const void *token = nullptr;
    // Counts, not flags: a block that is never freed stays at 0 and one freed twice shows as 2.
    int secretFrees = 0;
    int tokenFrees = 0;
    // Starts false, so a free that was never observed fails the zero check as well.
    bool secretZero = false;
    bool tokenZero = false;
};

// Blocks are recognised by address and all others are ignored. The bytes are read here, so this
// has to run while the block is still valid.
void observeWipe(const void *block, size_t size, void *context) {
    auto *watch = static_cast<WipeWatch *>(context);
    if (block == watch->secret) {
        ++watch->secretFrees;
        watch->secretZero = qelvux::test::allZeroBytes(block, size);
    }
    if (block == watch->token) {
        ++watch->tokenFrees;
        watch->tokenZero = qelvux::test::allZeroBytes(block, size);
    }
}

// No zero byte anywhere, so a block that was not wiped cannot look wiped.
std::string secretBytes(size_t length) {
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i) {
        // i % 90 gives 0 to 89, so the bytes run from '!' (33) to 'z' (122) and then start again:
        // bytes 0 and 90 are both '!'.
        bytes[i] = static_cast<char>('!' + i % 90);
    }
    return bytes;
}

// Lengths through every size of store the wipe uses, and the largest of each kind.
TEST(Wipe, SecretAndTokenHoldOnlyZerosWhenFreed) {
    const size_t kLengths[] = {1, 2, 3, 4, 7, 8, 15, 16, 31, 32, 33, 63, 64, 65, 1064, 8192};
    for (size_t length : kLengths) {
        for (bool accessToken : {false, true}) {
            // Passwords end at 1064 bytes, so 8192 is tried only as an access token.
            if (!accessToken && length > 1064) {
                continue;
            }
            SCOPED_TRACE(testing::Message()
                         << (accessToken ? "access token " : "password ") << length);
            // Armed before the credential is built, so that its blocks and the token's are
            // allocated under the hooks.
            qelvux::test::alloc_hooks::arm(qelvux::test::alloc_hooks::Plan{});
            std::string secret = secretBytes(length);
            OwnedCredential credential = credentialOfKind(
                accessToken ? CRED_KIND_ACCESS_TOKEN : CRED_KIND_USERID_PASSWORD, "user", secret);
            ASSERT_NE(credential.get(), GSS_C_NO_CREDENTIAL);
            OwnedContext context;
            InitArgs args;
            args.credential = credential.get();
            args.context = context.out();
            InitOutputs outputs;
            ASSERT_EQ(initSecContext(args, &outputs), GSS_S_COMPLETE);
            gss_buffer_desc token = outputs.token;

            WipeWatch watch;
            // Both addresses are noted before the releases, which clear the handles they are read
            // from.
            watch.secret = credential.get()->secret;
            watch.token = token.value;
            {
                // Only the two releases run inside this scope, so frees made while the credential
                // and token were being built do not count. The watch is declared outside because
                // the observer writes to it.
                qelvux::test::alloc_hooks::ObserverScope watching(observeWipe, &watch);
                releaseHandle(&token);
                releaseHandle(credential.out());
            }
            qelvux::test::alloc_hooks::disarm();

            EXPECT_EQ(watch.secretFrees, 1);
            EXPECT_TRUE(watch.secretZero);
            EXPECT_EQ(watch.tokenFrees, 1);
            EXPECT_TRUE(watch.tokenZero);
        }
    }
}

}  // namespace
