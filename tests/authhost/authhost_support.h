// SPDX-License-Identifier: Apache-2.0
// authhost_support.h - what the authhost tests share: running the built program, the token the
// documented format gives, and reading --json output.
#ifndef AUTHHOST_TESTS_AUTHHOST_SUPPORT_H
#define AUTHHOST_TESTS_AUTHHOST_SUPPORT_H

#include <stdint.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "hex.h"
#include "process_runner.h"
#include "scratch_folder.h"

namespace qelvux::authhost::test {

using qelvux::test::process_runner::Result;

// Runs the built authhost with args and input on its standard input.
Result runAuthhost(const std::vector<std::string> &args, const std::string &input = "");

std::string authhostPath();
std::string pluginPath();
// The fake libraries: "no_entry", "refusing", "empty_table".
std::string fakePluginPath(const std::string &name);

using qelvux::test::scratchPath;
std::string readFile(const std::string &path);
bool fileExists(const std::string &path);
void writeFile(const std::string &path, const std::string &bytes);
// The permission bits, 0600 for a file only its owner may read and write.
int fileMode(const std::string &path);

// The token bytes: the header words 1, kind, S, U big-endian, secret, user ID, three zeros.
std::string tokenBytes(uint32_t kind, const std::string &secret, const std::string &userid);
std::string tokenHeader(uint32_t version, uint32_t kind, uint32_t secretLength,
                        uint32_t useridLength);

using qelvux::test::toHex;

// Parses the output as one JSON document; records a test failure when it is not one.
nlohmann::json parseJson(const std::string &text);

// The exit code, the failure and both outputs, for assertion messages.
std::string describe(const Result &result);

}  // namespace qelvux::authhost::test

#endif  // AUTHHOST_TESTS_AUTHHOST_SUPPORT_H
