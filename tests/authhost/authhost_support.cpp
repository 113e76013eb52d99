// authhost_support.cpp - the shared helpers.
#include "authhost_support.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace authhost_test {

Result runAuthhost(const std::vector<std::string> &args, const std::string &input) {
    return process_runner::run(authhostPath(), args, input);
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

namespace {

std::vector<std::string> &scratchFiles() {
    static std::vector<std::string> files;
    return files;
}

void removeScratchFiles() {
    for (const std::string &file : scratchFiles()) {
        // Best effort at exit: a file a test already removed is fine.
        static_cast<void>(remove(file.c_str()));
    }
}

}  // namespace

std::string scratchPath(const std::string &name) {
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    std::string stem = std::string(test->test_suite_name()) + "_" + test->name();
    for (char &c : stem) {
        if (!isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    // The process ID keeps two runs of the suite on one machine out of each other's files.
    std::string path =
        testing::TempDir() + "authhost_" + std::to_string(getpid()) + "_" + stem + "_" + name;
    if (remove(path.c_str()) != 0 && errno != ENOENT) {
        ADD_FAILURE() << "cannot remove " << path << ": " << strerror(errno);
    }
    if (scratchFiles().empty() && atexit(removeScratchFiles) != 0) {
        ADD_FAILURE() << "cannot arrange to remove the scratch files at exit";
    }
    scratchFiles().push_back(path);
    return path;
}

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

int fileMode(const std::string &path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
}

std::string tokenHeader(uint32_t version, uint32_t kind, uint32_t secretLength,
                        uint32_t useridLength) {
    std::string header;
    for (uint32_t word : {version, kind, secretLength, useridLength}) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            header.push_back(static_cast<char>((word >> shift) & 0xff));
        }
    }
    return header;
}

std::string tokenBytes(uint32_t kind, const std::string &secret, const std::string &userid) {
    return tokenHeader(1, kind, static_cast<uint32_t>(secret.size()),
                       static_cast<uint32_t>(userid.size())) +
           secret + userid + std::string(3, '\0');
}

std::string toHex(const std::string &bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (char byte : bytes) {
        unsigned char c = static_cast<unsigned char>(byte);
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 0xf]);
    }
    return hex;
}

nlohmann::json parseJson(const std::string &text) {
    // Without a callback and with exceptions off, a document that is not valid JSON comes back
    // "discarded".
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    EXPECT_FALSE(value.is_discarded()) << "not one JSON document:\n" << text;
    return value.is_discarded() ? nlohmann::json() : value;
}

std::string describe(const Result &result) {
    return "exit " + std::to_string(result.exitCode) +
           (result.failure.empty() ? "" : " (" + result.failure + ")") + "\n--- stdout\n" +
           result.out + "--- stderr\n" + result.err;
}

}  // namespace authhost_test
