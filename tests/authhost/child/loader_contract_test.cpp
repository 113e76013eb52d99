// SPDX-License-Identifier: Apache-2.0
// loader_contract_test.cpp - the host loader's promise: after a failed load or an unload nothing
// stays loaded, the record holds no stale pointer, and a refusal names the version offered.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "authhost_support.h"
#include "plugin_loader.h"

namespace {

bool stillLoaded(const std::string &path) {
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) {
        dlclose(handle);
    }
    return handle != nullptr;
}

void expectEmpty(const qelvux::host::Plugin &plugin) {
    EXPECT_EQ(plugin.library, nullptr);
    EXPECT_EQ(plugin.init, nullptr);
    EXPECT_EQ(plugin.ops.gss_init_sec_context, nullptr);
}

TEST(LoaderContract, AFailedLoadLeavesNothingLoaded) {
    for (const char *fake : {"refusing", "no_entry"}) {
        std::string path = qelvux::authhost::test::fakePluginPath(fake);
        qelvux::host::Plugin plugin;
        plugin.library = &plugin;  // stale from an earlier use
        std::string error;
        EXPECT_FALSE(qelvux::host::loadPlugin(path, nullptr, &plugin, &error)) << fake;
        EXPECT_FALSE(stillLoaded(path)) << fake;
        expectEmpty(plugin);
        if (std::string(fake) == "refusing") {
            EXPECT_EQ(error, path +
                                 ": kvrsecClientAuthPluginInit refused interface version 2 "
                                 "with -26");
        }
    }
}

TEST(LoaderContract, AFailedOpenLeavesTheRecordEmpty) {
    qelvux::host::Plugin plugin;
    plugin.library = &plugin;  // stale from an earlier use
    std::string error;
    EXPECT_FALSE(qelvux::host::openPlugin(qelvux::test::scratchPath("absent.so"), &plugin, &error));
    EXPECT_FALSE(error.empty());
    expectEmpty(plugin);
}

TEST(LoaderContract, UnloadLeavesNothingLoadedAndTheRecordEmpty) {
    std::string path = qelvux::authhost::test::pluginPath();
    qelvux::host::Plugin plugin;
    std::string error;
    ASSERT_TRUE(qelvux::host::loadPlugin(path, nullptr, &plugin, &error)) << error;
    EXPECT_TRUE(stillLoaded(path));
    qelvux::host::unloadPlugin(&plugin);
    EXPECT_FALSE(stillLoaded(path));
    expectEmpty(plugin);
}

}  // namespace
