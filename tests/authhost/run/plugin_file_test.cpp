// SPDX-License-Identifier: Apache-2.0
// plugin_file_test.cpp - --plugin names a file, and the report identifies the file loaded: its
// absolute path, size and SHA-256.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "authhost_support.h"

namespace {

using qelvux::authhost::test::describe;
using qelvux::authhost::test::readFile;
using qelvux::authhost::test::scratchPath;

std::string sha256Of(const std::string &path) {
    qelvux::authhost::test::Result sum =
        qelvux::test::process_runner::run("/usr/bin/sha256sum", {path}, "");
    EXPECT_EQ(sum.exitCode, 0) << describe(sum);
    return sum.out.substr(0, 64);
}

// A bare name is the file in the current folder, even with a library of that name on the
// library search path.
TEST(PluginFile, ABareNameIsTheFileInTheCurrentFolder) {
    std::string deploy = scratchPath("deploy");
    std::string decoy = scratchPath("decoy");
    ASSERT_EQ(mkdir(deploy.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(decoy.c_str(), 0700), 0);
    std::string library = deploy + "/QELVUXAUTH64.so";
    std::string planted = decoy + "/QELVUXAUTH64.so";
    qelvux::authhost::test::writeFile(library, readFile(qelvux::authhost::test::pluginPath()));
    qelvux::authhost::test::writeFile(planted,
                                      readFile(qelvux::authhost::test::fakePluginPath("refusing")));
    qelvux::authhost::test::Result result = qelvux::test::process_runner::run(
        "/bin/sh",
        {"-c", "cd \"$1\" && LD_LIBRARY_PATH=\"$2\" exec \"$0\" --plugin QELVUXAUTH64.so --json",
         qelvux::authhost::test::authhostPath(), deploy, decoy},
        "");
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    nlohmann::json json = qelvux::authhost::test::parseJson(result.out);
    EXPECT_EQ(json.at("plugin"), library);
    EXPECT_EQ(json.at("pluginSize"), readFile(library).size());
    EXPECT_EQ(json.at("pluginSha256"), sha256Of(library));
}

TEST(PluginFile, TheReportNamesTheAbsolutePathSizeAndDigest) {
    std::string real = qelvux::authhost::test::pluginPath();
    std::string link = scratchPath("link.so");
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    qelvux::authhost::test::Result result = qelvux::authhost::test::runAuthhost({"--plugin", link});
    ASSERT_EQ(result.exitCode, 0) << describe(result);
    char resolved[4096];
    ASSERT_NE(realpath(real.c_str(), resolved), nullptr);
    std::string expected = std::string("plug-in     ") + resolved + "\n            " +
                           std::to_string(readFile(real).size()) + " bytes, sha256 " +
                           sha256Of(real) + "\n";
    EXPECT_NE(result.out.find(expected), std::string::npos) << expected << describe(result);
}

}  // namespace
