// SPDX-License-Identifier: Apache-2.0
// floor_path.cpp - the floor of one connection, and of each operation, from floor_ops.h. Sizes
// arrive at run time, as the plug-in's do, so no copy is folded into constants.
#include "floor_path.h"

#include "floor_ops.h"

namespace qelvux::bench {

// Builds the floor of a connection by passing a benchmark case's bytes to the inline operations of
// floor_ops, singly or chained into a whole connection. Credential and name come first, the
// context and its token are made from both, and everything is released in the reverse order. The
// caller owns each handle and must pass it to the matching release exactly once. No result is
// checked and the mutual flag is not read: a mutual case costs the floor the same single token.
gss_cred_id_t floorMakeCredential(const ConnectionInput &input) {
    bool hostUserid = input.shape.kind == CredentialKind::kUseridPassword;
    return floor_ops::makeCredential(
        tokenKind(input.shape.kind), hostUserid ? input.userid.data() : nullptr,
        recordUseridLen(input), input.secret.data(), input.shape.secretLen);
}

void floorReleaseCredential(gss_cred_id_t credential) {
    floor_ops::releaseCredential(credential);
}

gss_name_t floorMakeName(const ConnectionInput &input) {
    return floor_ops::makeName(input.principal.data(),
                               static_cast<int32_t>(input.principal.size()));
}

void floorReleaseName(gss_name_t name) {
    floor_ops::releaseName(name);
}

gss_ctx_id_t floorEstablish(gss_cred_id_t credential, gss_name_t name, gss_buffer_desc *token) {
    return floor_ops::establish(*credential, *name, token);
}

// The token is a block of its own that the context does not point to, so both have to be released
// here. The token is wiped before it is freed, and its descriptor ends up null with length 0.
void floorReleaseContext(gss_ctx_id_t context, gss_buffer_desc *token) {
    floor_ops::releaseBuffer(token);
    floor_ops::deleteContext(context);
}

void floorDisplayStatus(const char *text, size_t size, gss_buffer_desc *buffer) {
    floor_ops::statusText(text, size, buffer);
}

void floorReleaseBuffer(gss_buffer_desc *buffer) {
    floor_ops::releaseBuffer(buffer);
}

// Releases in the order hostHandshake uses: token, context, name, credential. The two should
// change together, or the ratio compares different work.
void floorHandshake(const ConnectionInput &input) {
    gss_cred_id_t credential = floorMakeCredential(input);
    gss_name_t name = floorMakeName(input);
    gss_buffer_desc token{.length = 0, .value = nullptr};
    gss_ctx_id_t context = floorEstablish(credential, name, &token);
    floorReleaseContext(context, &token);
    floorReleaseName(name);
    floorReleaseCredential(credential);
}

std::vector<unsigned char> floorToken(const ConnectionInput &input) {
    gss_cred_id_t credential = floorMakeCredential(input);
    gss_name_t name = floorMakeName(input);
    gss_buffer_desc token{.length = 0, .value = nullptr};
    gss_ctx_id_t context = floorEstablish(credential, name, &token);
    const auto *value = static_cast<const unsigned char *>(token.value);
    // Copied out first, because the release below wipes and frees the block and sets the length to
    // 0. "access_token/0" gives 20 bytes: 19 fixed and the one zero byte that stands for the user
    // ID.
    std::vector<unsigned char> bytes(value, value + token.length);
    floorReleaseContext(context, &token);
    floorReleaseName(name);
    floorReleaseCredential(credential);
    return bytes;
}

}  // namespace qelvux::bench
