// SPDX-License-Identifier: Apache-2.0
// end_signals_test.cpp - holding the end signals while the library's process runs: a signal is
// noted, not acted on, and the release puts back the dispositions authhost was started with,
// once; a release with no hold before it changes nothing (the library's process releases what
// it inherited, and authhost may release on a path that never held).
#include <signal.h>
#include <string.h>

#include <gtest/gtest.h>

#include <iterator>

#include "platform/end_signals.h"

namespace {

using namespace qelvux::authhost;

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile sig_atomic_t g_handled = 0;

void firstHandler(int signalNumber) {
    g_handled = signalNumber;
}

void secondHandler(int signalNumber) {
    g_handled = -signalNumber;
}

void setHandler(int signalNumber, void (*handler)(int)) {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(signalNumber, &action, nullptr), 0);
}

void (*handlerOf(int signalNumber))(int) {
    struct sigaction current;
    memset(&current, 0, sizeof current);
    sigaction(signalNumber, nullptr, &current);
    return current.sa_handler;
}

// The test's own dispositions go back as they were, whatever it found.
class EndSignals : public testing::Test {
  protected:
    void SetUp() override {
        for (size_t i = 0; i < std::size(kEndSignals); ++i) {
            sigaction(kEndSignals[i], nullptr, &saved_[i]);
        }
        g_handled = 0;
    }
    void TearDown() override {
        for (size_t i = 0; i < std::size(kEndSignals); ++i) {
            sigaction(kEndSignals[i], &saved_[i], nullptr);
        }
    }
    struct sigaction saved_[std::size(kEndSignals)];
};

TEST_F(EndSignals, AReleaseWithoutAHoldChangesNothing) {
    for (int signalNumber : kEndSignals) {
        setHandler(signalNumber, firstHandler);
    }
    releaseEndSignals();
    for (int signalNumber : kEndSignals) {
        EXPECT_EQ(handlerOf(signalNumber), &firstHandler) << strsignal(signalNumber);
    }
}

TEST_F(EndSignals, AHoldNotesASignalAndItsReleaseRestoresOnce) {
    for (int signalNumber : kEndSignals) {
        setHandler(signalNumber, firstHandler);
    }
    holdEndSignals();
    EXPECT_EQ(heldEndSignal(), 0);
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_EQ(heldEndSignal(), SIGTERM);
    EXPECT_EQ(g_handled, 0) << "the handler ran during the hold";
    releaseEndSignals();
    for (int signalNumber : kEndSignals) {
        EXPECT_EQ(handlerOf(signalNumber), &firstHandler) << strsignal(signalNumber);
        setHandler(signalNumber, secondHandler);
    }
    // Released already: a second release leaves what came since.
    releaseEndSignals();
    for (int signalNumber : kEndSignals) {
        EXPECT_EQ(handlerOf(signalNumber), &secondHandler) << strsignal(signalNumber);
    }
}

}  // namespace
