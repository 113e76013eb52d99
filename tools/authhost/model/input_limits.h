// SPDX-License-Identifier: Apache-2.0
// input_limits.h - how long each input may be: the plug-in's own limits, which authhost names in
// its messages, and authhost's cap on anything it reads.
#ifndef AUTHHOST_INPUT_LIMITS_H
#define AUTHHOST_INPUT_LIMITS_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "host_interface.h"

namespace qelvux::authhost {

constexpr size_t kMaxUserIdBytes = CLIENT_AUTH_MAX_USERID_LENGTH;
constexpr size_t kMaxPasswordBytes = CLIENT_AUTH_MAX_PASSWORD_LENGTH;
constexpr size_t kMaxTokenOrKeyBytes = CLIENT_AUTH_MAX_TOKEN_LENGTH;

// Inputs beyond this are refused before anything is loaded: no credential or token comes near.
constexpr size_t kMaxInputBytes = size_t{1024} * 1024;

// "1 MiB (1048576 bytes)": a limit as the messages and --help give it.
inline std::string limitText(uint64_t bytes) {
    std::string exact = std::to_string(bytes) + " bytes";
    return bytes % (uint64_t{1} << 20) == 0 ? std::to_string(bytes >> 20) + " MiB (" + exact + ")"
                                            : exact;
}

}  // namespace qelvux::authhost

#endif  // AUTHHOST_INPUT_LIMITS_H
