// SPDX-License-Identifier: Apache-2.0
// test_main.cpp - the main of the plug-in's test binary. Every test, whatever its kind, starts
// and ends in the same state, so none depends on what ran before it: the library is loaded
// before any test can arm the hooks, its log lines come to the capture, the lines an earlier
// test left are drained, and the hooks are disarmed and forgotten even when an assertion cut a
// test short.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include "alloc_hooks.h"
#include "plugin_fixture.h"

namespace {

class Isolation : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override {
        qelvux::test::alloc_hooks::restore();
        if (!qelvux::test::restoreCaptureLog()) {
            (void)fputs("the entry point refused the capturing log function\n", stderr);
            abort();
        }
        qelvux::test::takeLogLines();
    }
    void OnTestEnd(const ::testing::TestInfo &) override {
        qelvux::test::alloc_hooks::restore();
    }
};

}  // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qelvux::test::plugin();  // loading allocates; never inside an armed window
    // Owned by GoogleTest from here on.
    ::testing::UnitTest::GetInstance()->listeners().Append(new Isolation);
    return RUN_ALL_TESTS();
}
