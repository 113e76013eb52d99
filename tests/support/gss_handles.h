// SPDX-License-Identifier: Apache-2.0
// gss_handles.h - test-side owners of the handles and buffers the plug-in hands out, the makers
// that fill them through the loaded table, and the log lines a failing gss_init_sec_context sends.
#ifndef QELVUX_TESTS_GSS_HANDLES_H
#define QELVUX_TESTS_GSS_HANDLES_H

#include <stdint.h>

#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "host_interface.h"

namespace qelvux::test {

// Seeded into minor_status so that a write the plug-in should not make shows.
inline constexpr OM_uint32 kMinorSentinel = 0xA5A5A5A5u;

void releaseHandle(gss_cred_id_t *handle);
void releaseHandle(gss_name_t *handle);
void releaseHandle(gss_ctx_id_t *handle);
void releaseHandle(gss_buffer_desc *buffer);

// Releases what it holds through the plug-in's own release operation.
template <typename Handle>
class Owned {
  public:
    Owned() = default;
    explicit Owned(const Handle &handle) : handle_(handle) {}
    Owned(const Owned &) = delete;
    Owned &operator=(const Owned &) = delete;
    Owned(Owned &&other) noexcept : handle_(std::exchange(other.handle_, Handle{})) {}
    Owned &operator=(Owned &&other) noexcept {
        if (this != &other) {
            releaseHandle(&handle_);
            handle_ = std::exchange(other.handle_, Handle{});
        }
        return *this;
    }
    ~Owned() {
        releaseHandle(&handle_);
    }

    Handle &get() {
        return handle_;
    }
    const Handle &get() const {
        return handle_;
    }
    Handle *out() {
        return &handle_;
    }

  private:
    Handle handle_{};
};

using OwnedCredential = Owned<gss_cred_id_t>;
using OwnedName = Owned<gss_name_t>;
using OwnedContext = Owned<gss_ctx_id_t>;
using OwnedBuffer = Owned<gss_buffer_desc>;

// Each records a test failure and hands back an empty owner when the plug-in refuses.
OwnedCredential userPasswordCredential(const std::string &userid, const std::string &password);
OwnedCredential accessTokenCredential(const std::string &token);
OwnedCredential apiKeyCredential(const std::string &key);
// One of the three above by credential kind; the user ID counts for CRED_KIND_USERID_PASSWORD
// only.
OwnedCredential credentialOfKind(int32_t kind, const std::string &userid,
                                 const std::string &secret);
OwnedName principalName(const std::string &name);

// The plug-in's own principal name as the host would pass it.
OwnedName ownName();

// The lines of a failing gss_init_sec_context, with the length the host must be told.
struct ExpectedLine {
    const char *text;
    int32_t length;
};

template <size_t N>
constexpr ExpectedLine line(const char (&text)[N]) {
    return ExpectedLine{text, static_cast<int32_t>(N - 1)};
}

inline constexpr ExpectedLine kLineNullContextHandle = line(
    "QELVUXauth::kvrvux_gss_init_sec_context error: "
    "kvrvux_gss_init_sec_context: context_handle == NULL");
inline constexpr ExpectedLine kLineNameMismatch = line(
    "QELVUXauth::kvrvux_gss_init_sec_context error: "
    "kvrvux_gss_init_sec_context: Principle name mismatch");
inline constexpr ExpectedLine kLineNoCredentials = line(
    "QELVUXauth::kvrvux_gss_init_sec_context error: kvrvux_gss_init_sec_context: No credentials");
inline constexpr ExpectedLine kLineInvalidContext = line(
    "QELVUXauth::kvrvux_gss_init_sec_context error: "
    "kvrvux_gss_init_sec_context: Invalid context handle");
inline constexpr ExpectedLine kLineBadInputToken = line(
    "QELVUXauth::kvrvux_gss_init_sec_context error: kvrvux_gss_init_sec_context: bad input_token");
inline constexpr ExpectedLine kLineCountTooHigh =
    line("QELVUXauth::kvrvux_gss_init_sec_context error: context count too high!");

// The lengths the host interface promises, so a typo in a literal above cannot pass unnoticed.
static_assert(kLineNullContextHandle.length == 98);
static_assert(kLineNameMismatch.length == 99);
static_assert(kLineNoCredentials.length == 90);
static_assert(kLineInvalidContext.length == 98);
static_assert(kLineBadInputToken.length == 91);
static_assert(kLineCountTooHigh.length == 70);

// Takes the lines logged since the last take and checks that they are exactly this one line at
// level 2, or none at all.
::testing::AssertionResult loggedExactly(const ExpectedLine &expected);
::testing::AssertionResult loggedNothing();

}  // namespace qelvux::test

#endif  // QELVUX_TESTS_GSS_HANDLES_H
