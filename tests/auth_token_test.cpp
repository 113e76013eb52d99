// SPDX-License-Identifier: Apache-2.0
// auth_token_test.cpp - the token bytes gss_init_sec_context hands out: the golden vectors of
// tests/data/auth_token_vectors.txt and the largest credentials, against an independent model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gss_handles.h"
#include "hex.h"
#include "init_call.h"
#include "plugin_fixture.h"
#include "token_model.h"
#include "token_vectors.h"

using namespace qelvux::test;

namespace {

// ---- the vector file ----

using Vector = TokenVector;

// Token bytes are checked from two sides: the vector file gives the expected hex for chosen
// credentials, and the model functions compute the bytes for generated ones. The file is first
// compared with the model, so a disagreement between those two shows up apart from a plugin
// failure. The parameterised test then makes a credential from each vector and runs the context
// calls with and without mutual authentication. The size tests generate byte patterns, fetch the
// token through tokenOf and compare it with the model.
std::vector<Vector> vectors() {
    return tokenVectorFile().vectors;
}

// The minimum counts matter because a vector file with fewer entries would only give the
// parameterised suite fewer cases, not a failure.
TEST(AuthTokenVectorFile, LoadsWithEveryKindAndNoBadLine) {
    const TokenVectorFile &file = tokenVectorFile();
    for (const std::string &error : file.errors) {
        ADD_FAILURE() << error;
    }
    int kinds[3] = {0, 0, 0};
    for (const Vector &vector : file.vectors) {
        // A kind that is neither of the two named strings is counted as an access token, and the
        // tests below treat it the same way.
        ++kinds[vector.kind == "user-password" ? 0 : vector.kind == "api-key" ? 1 : 2];
    }
    EXPECT_GE(kinds[0], 5);
    EXPECT_GE(kinds[1], 2);
    EXPECT_GE(kinds[2], 2);
}

// The file is written by hand; it must agree with the model the other tests use.
TEST(AuthTokenVectorFile, AgreesWithTheModel) {
    for (const Vector &vector : tokenVectorFile().vectors) {
        // A null value is modelled as an empty one, so both must give the same token.
        std::string userid = vector.userid.null ? std::string() : vector.userid.bytes;
        std::string secret = vector.secret.null ? std::string() : vector.secret.bytes;
        std::string expected =
            vector.kind == "user-password" ? modelUserPasswordToken(userid, secret)
            : vector.kind == "api-key"     ? modelTokenKindToken(CRED_KIND_API_KEY, secret)
                                           : modelTokenKindToken(CRED_KIND_ACCESS_TOKEN, secret);
        EXPECT_EQ(vector.tokenHex, toHex(expected)) << "line " << vector.line;
    }
}

// ---- making credentials exactly as the vectors say ----

// A valid pointer for values of length 0.
const char kNoBytes[1] = {'!'};

// Keeps null and empty apart: an empty value gets the address of a real byte, so the plugin sees a
// valid pointer with length 0. If it read that byte anyway, 0x21 could turn up in the token.
const char *pointerOf(const HostValue &value) {
    if (value.null) {
        return nullptr;
    }
    return value.bytes.empty() ? kNoBytes : value.bytes.data();
}

// The host buffers last only until this returns, and the token is asked for later, so the
// credential must not rely on them.
OwnedCredential makeCredential(const Vector &vector) {
    HostBytes user(vector.userid.bytes);
    HostBytes secret(vector.secret.bytes);
    // Only non-empty values go through HostBytes. For the others pointerOf decides between null
    // and a valid pointer. The length passed is the one the vector states, not one computed from
    // the bytes.
    const char *userPointer = vector.userid.bytes.empty() ? pointerOf(vector.userid) : user.data();
    const char *secretPointer =
        vector.secret.bytes.empty() ? pointerOf(vector.secret) : secret.data();
    OwnedCredential credential;
    void *initInfo = nullptr;
    const char *errorText = nullptr;
    int32_t errorTextLength = 0;
    int32_t result = PLUGIN_ERR_UNSUPPORTED;
    if (vector.kind == "user-password") {
        result = ops().GenerateInitialCredential(userPointer, vector.userid.length, nullptr, 0, 0,
                                                 secretPointer, vector.secret.length, nullptr, 0,
                                                 nullptr, nullptr, credential.out(), &initInfo,
                                                 &errorText, &errorTextLength);
    } else {
        // Both functions have the same parameter list, so one pointer serves the call for either
        // kind.
        auto generate = vector.kind == "api-key" ? ops().GenerateInitialCredApiKey
                                                 : ops().GenerateInitialCredAccessToken;
        result = generate(secretPointer, vector.secret.length, nullptr, 0, nullptr, 0, 0,
                          credential.out(), &initInfo, &errorText, &errorTextLength);
    }
    // ASSERT macros need a function returning void, so this only records the failure; the caller
    // stops on a missing credential.
    EXPECT_EQ(result, PLUGIN_OK) << (errorText != nullptr ? errorText : "");
    return credential;
}

class AuthTokenVectors : public ::testing::TestWithParam<std::tuple<Vector, bool>> {};

TEST_P(AuthTokenVectors, TokenIsTheExpectedBytes) {
    const auto &[vector, mutual] = GetParam();
    OwnedCredential credential = makeCredential(vector);
    ASSERT_NE(credential.get(), GSS_C_NO_CREDENTIAL);
    OwnedName name = ownName();
    OwnedContext context;
    InitArgs args;
    args.credential = credential.get();
    // The second call of a mutual exchange reuses args, and with it this same context variable,
    // which is how it continues the first.
    args.context = context.out();
    args.target = name.get();
    args.reqFlags = mutual ? GSS_C_MUTUAL_FLAG : 0;
    InitOutputs first;
    ASSERT_EQ(initSecContext(args, &first), mutual ? GSS_S_CONTINUE_NEEDED : GSS_S_COMPLETE);
    OwnedBuffer token(first.token);
    // The expected hex is the same with and without the mutual flag, so the flag must not change
    // the token.
    EXPECT_EQ(toHex(bufferBytes(token.get())), vector.tokenHex);
    if (mutual) {
        InitOutputs second;
        EXPECT_EQ(initSecContext(args, &second), GSS_S_COMPLETE);
        // The closing call of the mutual exchange must succeed without handing out another token.
        EXPECT_TRUE(second.tokenUntouched());
    }
    EXPECT_TRUE(loggedNothing());
}

INSTANTIATE_TEST_SUITE_P(File, AuthTokenVectors,
                         ::testing::Combine(::testing::ValuesIn(vectors()), ::testing::Bool()),
                         [](const auto &generated) {
                             // Names must be unique and hold only letters, digits and underscores.
                             // The line in the vector file gives both and leads straight to the
                             // entry, as in Line12_Mutual.
                             return "Line" + std::to_string(std::get<0>(generated.param).line) +
                                    (std::get<1>(generated.param) ? "_Mutual" : "_OneCall");
                         });

// ---- sizes up to the limits, against the model ----

std::string pattern(size_t count, unsigned seed) {
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i) {
        // With seed 7 the bytes run 7, 38, 69 and so on, and the tenth is 286 & 0xFF = 30. As 31
        // is odd, 256 bytes in a row are all different, zero included, so shifted or cut copies
        // stand out.
        bytes[i] = static_cast<char>((i * 31 + seed) & 0xFFu);
    }
    return bytes;
}

// Asks without the mutual flag, so one call must complete and give the whole token. The bytes are
// copied into the result before the buffer and the context are released.
std::string tokenOf(const OwnedCredential &credential) {
    OwnedContext context;
    InitArgs args;
    args.credential = credential.get();
    args.context = context.out();
    InitOutputs outputs;
    EXPECT_EQ(initSecContext(args, &outputs), GSS_S_COMPLETE);
    OwnedBuffer token(outputs.token);
    return bufferBytes(token.get());
}

TEST(AuthTokenSizes, LargestApiKeyAndAccessToken) {
    for (int32_t kind : {CRED_KIND_API_KEY, CRED_KIND_ACCESS_TOKEN}) {
        SCOPED_TRACE(kind);
        std::string key = pattern(8192, 7);
        OwnedCredential credential = credentialOfKind(kind, "", key);
        std::string token = tokenOf(credential);
        // 19 is the 16 header bytes plus three closing zeros, and the 1 is the single user ID byte
        // these kinds carry, 8212 in all.
        ASSERT_EQ(token.size(), 19u + 1u + 8192u);
        EXPECT_EQ(toHex(token.substr(0, 16)),
                  std::string("00000001") + (kind == CRED_KIND_API_KEY ? "00000001" : "00000002") +
                      "00002000" + "00000001");
        EXPECT_TRUE(sameBytes(token, modelTokenKindToken(kind, key)));
    }
}

TEST(AuthTokenSizes, LargestUserIdAndPassword) {
    std::string userid = pattern(1064, 1);
    std::string password = pattern(1064, 2);
    OwnedCredential credential = userPasswordCredential(userid, password);
    std::string token = tokenOf(credential);
    ASSERT_EQ(token.size(), 19u + 1064u + 1064u);
    // The words are version 1, kind 0, secret length and user ID length; 1064 is 0x428.
    EXPECT_EQ(toHex(token.substr(0, 16)), "00000001000000000000042800000428");
    EXPECT_TRUE(sameBytes(token, modelUserPasswordToken(userid, password)));
}

// Lengths around each byte boundary of the header words, each part on its own.
TEST(AuthTokenSizes, EveryLengthAroundTheBoundariesMatchesTheModel) {
    const size_t kUserPasswordLengths[] = {0, 1, 2, 3, 4, 15, 16, 17, 255, 256, 257, 1063, 1064};
    for (size_t useridLength : kUserPasswordLengths) {
        for (size_t passwordLength : {size_t{0}, size_t{1}, size_t{256}, size_t{1064}}) {
            SCOPED_TRACE(testing::Message() << useridLength << " + " << passwordLength);
            std::string userid = pattern(useridLength, 3);
            std::string password = pattern(passwordLength, 4);
            OwnedCredential credential = userPasswordCredential(userid, password);
            EXPECT_TRUE(sameBytes(tokenOf(credential), modelUserPasswordToken(userid, password)));
        }
    }
    // From 255 to 256 the length word goes from 000000ff to 00000100, so a wrong byte order or a
    // dropped byte shows there.
    const size_t kTokenLengths[] = {0, 1, 2, 255, 256, 257, 4095, 4096, 8191, 8192};
    for (size_t length : kTokenLengths) {
        SCOPED_TRACE(testing::Message() << "token kinds, " << length);
        std::string secret = pattern(length, 5);
        OwnedCredential apiKey = apiKeyCredential(secret);
        EXPECT_TRUE(sameBytes(tokenOf(apiKey), modelTokenKindToken(CRED_KIND_API_KEY, secret)));
        OwnedCredential accessToken = accessTokenCredential(secret);
        EXPECT_TRUE(
            sameBytes(tokenOf(accessToken), modelTokenKindToken(CRED_KIND_ACCESS_TOKEN, secret)));
    }
}

// Every short length, where the copies into the record and into the token take fixed-size moves
// of their own for each size class.
TEST(AuthTokenSizes, EveryShortLengthMatchesTheModel) {
    for (size_t length = 0; length <= 72; ++length) {
        SCOPED_TRACE(testing::Message() << "length " << length);
        std::string userid = pattern(length, 6);
        // The two lengths always add up to 72, so the token stays at 91 bytes while the border
        // between its parts moves through each position.
        std::string password = pattern(72 - length, 7);
        OwnedCredential credential = userPasswordCredential(userid, password);
        EXPECT_TRUE(sameBytes(tokenOf(credential), modelUserPasswordToken(userid, password)));
        std::string secret = pattern(length, 8);
        OwnedCredential accessToken = accessTokenCredential(secret);
        EXPECT_TRUE(
            sameBytes(tokenOf(accessToken), modelTokenKindToken(CRED_KIND_ACCESS_TOKEN, secret)));
    }
}

}  // namespace
