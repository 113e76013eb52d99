// SPDX-License-Identifier: Apache-2.0
// bench_cases.cpp - the connections every measurement of the plug-in uses, timed or counted.
#include "bench_cases.h"

#include <iostream>

#include "floor_path.h"
#include "host_calls.h"

namespace qelvux::bench {
namespace {

// Holds two fixed tables of connection shapes, turns each row into ready-made host bytes, and
// checks over both tables that the floors write the plug-in's token. The bytes are built once, on
// first use, and then shared by reference, so timed loops do not pay for making them. The
// accessors and describe need no library, but the floor check calls through both function tables
// and so has to run between loadLibraries and unloadLibraries.
constexpr HandshakeCase kCases[] = {
    {"password/8/16", CredentialKind::kUseridPassword, 8, 16, false},
    {"password/8/16/mutual", CredentialKind::kUseridPassword, 8, 16, true},
    {"password/1064/1064", CredentialKind::kUseridPassword, 1064, 1064, false},
    {"password/1064/1064/mutual", CredentialKind::kUseridPassword, 1064, 1064, true},
    {"access_token/0", CredentialKind::kAccessToken, 0, 0, false},
    {"access_token/0/mutual", CredentialKind::kAccessToken, 0, 0, true},
    {"access_token/1024", CredentialKind::kAccessToken, 0, 1024, false},
    {"access_token/1024/mutual", CredentialKind::kAccessToken, 0, 1024, true},
    {"access_token/8192", CredentialKind::kAccessToken, 0, 8192, false},
    {"access_token/8192/mutual", CredentialKind::kAccessToken, 0, 8192, true},
    {"api_key/8192", CredentialKind::kApiKey, 0, 8192, false},
    {"api_key/8192/mutual", CredentialKind::kApiKey, 0, 8192, true},
};

// Closer together below 2 KiB, where glibc's copy changes method.
constexpr HandshakeCase kSizeSweep[] = {
    {"access_token/0", CredentialKind::kAccessToken, 0, 0, false},
    {"access_token/512", CredentialKind::kAccessToken, 0, 512, false},
    {"access_token/1024", CredentialKind::kAccessToken, 0, 1024, false},
    {"access_token/1536", CredentialKind::kAccessToken, 0, 1536, false},
    {"access_token/2048", CredentialKind::kAccessToken, 0, 2048, false},
    {"access_token/3072", CredentialKind::kAccessToken, 0, 3072, false},
    {"access_token/4096", CredentialKind::kAccessToken, 0, 4096, false},
    {"access_token/6144", CredentialKind::kAccessToken, 0, 6144, false},
    {"access_token/8192", CredentialKind::kAccessToken, 0, 8192, false},
};

// The array reference keeps the row count in the type, so a new row is picked up with no count to
// update. Inputs keep the order of the rows.
template <size_t N>
std::vector<ConnectionInput> inputsOf(const HandshakeCase (&shapes)[N]) {
    std::vector<ConnectionInput> made;
    for (const HandshakeCase &shape : shapes) {
        made.push_back(makeInput(shape));
    }
    return made;
}

// Stops at the first case that differs and names it on stderr. Both hostToken and floorToken
// ignore the mutual flag, so a mutual case compares the same bytes as its one-way twin.
bool writeTheSameTokens(const std::vector<ConnectionInput> &inputs) {
    for (const ConnectionInput &input : inputs) {
        std::vector<unsigned char> expected = hostToken(plugin(), input);
        // hostToken answers a failure with an empty vector, so a plug-in that refuses the case
        // fails here too, under the same message. For "password/8/16" all three tokens must be the
        // same 43 bytes: 19 fixed, 16 of password and 8 of user ID.
        if (expected.empty() || expected != floorToken(input) ||
            expected != hostToken(interfaceFloor(), input)) {
            std::cerr << input.shape.label << ": a floor's token differs from the plug-in's\n";
            return false;
        }
    }
    return true;
}

}  // namespace

const std::vector<ConnectionInput> &handshakeInputs() {
    // Benchmarks capture the address of an element when they are registered and read it when they
    // run, so this vector must outlive them and never be resized.
    static const std::vector<ConnectionInput> inputs = inputsOf(kCases);
    return inputs;
}

const std::vector<ConnectionInput> &sizeSweepInputs() {
    static const std::vector<ConnectionInput> inputs = inputsOf(kSizeSweep);
    return inputs;
}

std::string describe(const HandshakeCase &shape) {
    std::string text;
    // Only the password kind names a user ID length; the token kinds have none to show.
    switch (shape.kind) {
        case CredentialKind::kUseridPassword:
            text = "user ID " + std::to_string(shape.useridLen) + ", password " +
                   std::to_string(shape.secretLen);
            break;
        case CredentialKind::kAccessToken:
            text = "access token " + std::to_string(shape.secretLen);
            break;
        case CredentialKind::kApiKey:
            text = "API key " + std::to_string(shape.secretLen);
            break;
    }
    return shape.mutual ? text + ", mutual" : text;
}

bool floorsDoThePluginsJob() {
    // The sweep is checked only once the handshake cases have passed, so at most one mismatch is
    // printed per run.
    return writeTheSameTokens(handshakeInputs()) && writeTheSameTokens(sizeSweepInputs());
}

}  // namespace qelvux::bench
