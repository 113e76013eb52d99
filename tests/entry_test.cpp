// entry_test.cpp - loading, the version handshake, the table, the trivial operations and the
// export marker.
#include <gtest/gtest.h>
#include <string.h>

#include "plugin_fixture.h"

using testing_support::ops;
using testing_support::plugin;

namespace {

TEST(Loading, EntryPointAndMarkerAreFoundByNameAndNothingElse) {
    EXPECT_NE(qelvux::host::pluginSymbol(plugin(), "kvrsecClientAuthPluginInit"), nullptr);
    auto *marker =
        static_cast<const int32_t *>(qelvux::host::pluginSymbol(plugin(), "sqlzThisIsAKVRLibrary"));
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(*marker, 0);
    for (const char *hidden : {"GenerateInitialCredential", "kvrvux_gss_init_sec_context",
                               "kvrvux_gss_release_cred", "QueryDefaultLogin", "bogus"}) {
        EXPECT_EQ(qelvux::host::pluginSymbol(plugin(), hidden), nullptr) << hidden;
    }
}

}  // namespace
