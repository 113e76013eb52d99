// SPDX-License-Identifier: Apache-2.0
// authhost_support.cpp - the shared helpers.
#include "authhost_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace qelvux::authhost::test {

// Thin helpers around the built program: they run it, locate it and the plugin libraries through
// paths compiled in as macros, and move whole files in and out in binary mode. The token builders
// write the expected format on their own, without calling the plugin, so tests can also make
// headers that contradict the body.
Result runAuthhost(const std::vector<std::string> &args, const std::string &input) {
    return qelvux::test::process_runner::run(authhostPath(), args, input);
}

std::string authhostPath() {
    return AUTHHOST_PATH;
}

std::string pluginPath() {
    return QELVUX_PLUGIN_PATH;
}

std::string fakePluginPath(const std::string &name) {
    return std::string(AUTHHOST_FAKE_PLUGIN_DIR) + "/authhost_fake_" + name +
           AUTHHOST_MODULE_SUFFIX;
}

// A file that cannot be opened reads as an empty string; fileExists tells the two apart.
std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool fileExists(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return in.good();
}

void writeFile(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// Gives -1 when stat fails, which no real mode can equal after the mask.
int fileMode(const std::string &path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
}

std::string tokenHeader(uint32_t version, uint32_t kind, uint32_t secretLength,
                        uint32_t useridLength) {
    std::string header;
    for (uint32_t word : {version, kind, secretLength, useridLength}) {
        // Most significant byte first: 8192 becomes 00 00 20 00.
        for (int shift = 24; shift >= 0; shift -= 8) {
            header.push_back(static_cast<char>((word >> shift) & 0xff));
        }
    }
    return header;
}

// Lengths come from the strings, so the result is 19 bytes plus both parts, 24 for "xyz" and "ab".
std::string tokenBytes(uint32_t kind, const std::string &secret, const std::string &userid) {
    return tokenHeader(1, kind, static_cast<uint32_t>(secret.size()),
                       static_cast<uint32_t>(userid.size())) +
           secret + userid + std::string(3, '\0');
}

nlohmann::json parseJson(const std::string &text) {
    // Without a callback and with exceptions off, a document that is not valid JSON comes back
    // "discarded".
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    EXPECT_FALSE(value.is_discarded()) << "not one JSON document:\n" << text;
    // Bad input gives a JSON null, on which at() throws, so the calling test fails there.
    return value.is_discarded() ? nlohmann::json() : value;
}

std::string describe(const Result &result) {
    return "exit " + std::to_string(result.exitCode) +
           (result.failure.empty() ? "" : " (" + result.failure + ")") + "\n--- stdout\n" +
           result.out + "--- stderr\n" + result.err;
}

}  // namespace qelvux::authhost::test
