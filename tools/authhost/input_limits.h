// SPDX-License-Identifier: Apache-2.0
// input_limits.h - how long each input may be: the plug-in's own limits, which authhost names in
// its messages, and authhost's cap on anything it reads.
#ifndef AUTHHOST_INPUT_LIMITS_H
#define AUTHHOST_INPUT_LIMITS_H

#include <stddef.h>

namespace qelvux::authhost {

constexpr size_t kMaxUserIdBytes = 1064;
constexpr size_t kMaxPasswordBytes = 1064;
constexpr size_t kMaxTokenOrKeyBytes = 8192;  // an access token or an API key

// Inputs beyond this are refused before anything is loaded: no credential or token comes near.
constexpr size_t kMaxInputBytes = size_t{1024} * 1024;

}  // namespace qelvux::authhost

#endif  // AUTHHOST_INPUT_LIMITS_H
