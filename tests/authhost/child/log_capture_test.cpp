// SPDX-License-Identifier: Apache-2.0
// log_capture_test.cpp - which of the library's log calls are a call's lines and which are
// stray: the connection's thread during a call, against any other thread or any other time, and
// the count that says the stray ones, started again with each connection and each time it is
// said.
#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "case_name.h"
#include "child/log_capture.h"
#include "under_valgrind.h"

namespace {

using namespace qelvux::authhost;

void logText(const std::string &text, int32_t level = 2) {
    captureLog(level, text.c_str(), static_cast<int32_t>(text.size()));
}

void logFromAnotherThread(const std::string &text) {
    std::thread other([&text] { logText(text); });
    other.join();
}

// The number the stray fault starts with, 0 for no fault.
size_t strayCountOf(const std::string &fault) {
    if (fault.empty()) {
        return 0;
    }
    const std::string start = "it called the log function ";
    size_t digits = 0;
    while (start.size() + digits < fault.size() &&
           isdigit(static_cast<unsigned char>(fault[start.size() + digits]))) {
        ++digits;
    }
    if (fault.compare(0, start.size(), start) != 0 || digits == 0) {
        ADD_FAILURE() << "not a stray-call fault: " << fault;
        return 0;
    }
    return std::stoul(fault.substr(start.size(), digits));
}

TEST(LogCapture, ACallKeepsWhatItsThreadLogsThere) {
    startLogCapture();
    beginCallLog();
    logText("first", 1);
    captureLog(3, "second and more", 6);
    size_t dropped = 99;
    std::vector<LogLine> lines = endCallLog(&dropped);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, 1);
    EXPECT_EQ(lines[0].text, "first");
    EXPECT_EQ(lines[0].length, 5);
    EXPECT_EQ(lines[1].level, 3);
    EXPECT_EQ(lines[1].text, "second");
    EXPECT_EQ(dropped, 0u);
    EXPECT_EQ(takeStrayLogFault(), "");
}

TEST(LogCapture, ACallKeepsSixtyFourLinesAndCountsTheRest) {
    startLogCapture();
    beginCallLog();
    for (int i = 0; i < 70; ++i) {
        logText("line " + std::to_string(i));
    }
    size_t dropped = 0;
    std::vector<LogLine> lines = endCallLog(&dropped);
    ASSERT_EQ(lines.size(), 64u);
    EXPECT_EQ(lines[63].text, "line 63");
    EXPECT_EQ(dropped, 6u);
    // The next call starts with none.
    beginCallLog();
    logText("next");
    lines = endCallLog(&dropped);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "next");
    EXPECT_EQ(dropped, 0u);
    EXPECT_EQ(takeStrayLogFault(), "");
}

struct StrayCase {
    const char *name;
    void (*act)();
    // The fault's start; the line shown follows, quoted.
    const char *fault;
    const char *shown;
};

const StrayCase kStrayCases[] = {
    {"BeforeTheFirstCall", [] { logText("early"); },
     "it called the log function 1 time outside the host's calls; between calls, level 2: ",
     "early"},
    {"AfterACall",
     [] {
         beginCallLog();
         endCallLog();
         logText("late");
     },
     "it called the log function 1 time outside the host's calls; between calls, level 2: ",
     "late"},
    {"FromAnotherThreadDuringACall",
     [] {
         beginCallLog();
         logFromAnotherThread("background");
         EXPECT_TRUE(endCallLog().empty());
     },
     "it called the log function 1 time outside the host's calls; from another thread, "
     "level 2: ",
     "background"},
    // What came before the connection is not its own, nor a call left open then.
    {"StrayBeforeTheConnection",
     [] {
         logText("old");
         logFromAnotherThread("old");
         beginCallLog();
         startLogCapture();
         logText("new");
     },
     "it called the log function 1 time outside the host's calls; between calls, level 2: ", "new"},
    // Said once: the count starts again.
    {"AfterTheLastFault",
     [] {
         logText("said");
         EXPECT_EQ(strayCountOf(takeStrayLogFault()), 1u);
         logFromAnotherThread("again");
     },
     "it called the log function 1 time outside the host's calls; from another thread, "
     "level 2: ",
     "again"},
    {"FiveOfThemShowTheFirstThree",
     [] {
         for (int i = 0; i < 5; ++i) {
             logText("line" + std::to_string(i));
         }
     },
     "it called the log function 5 times outside the host's calls; between calls, level 2: ",
     "line0"},
};

void PrintTo(const StrayCase &row, std::ostream *out) {
    *out << row.name;
}

class StrayLogCalls : public testing::TestWithParam<StrayCase> {};

TEST_P(StrayLogCalls, AreCountedAndShown) {
    const StrayCase &row = GetParam();
    startLogCapture();
    row.act();
    std::string fault = takeStrayLogFault();
    EXPECT_EQ(fault.rfind(row.fault, 0), 0u) << fault;
    std::string shown = fault.substr(std::min(fault.size(), std::string(row.fault).size()));
    EXPECT_NE(shown.find(row.shown), std::string::npos) << fault;
    // One line shown for each call, three at the most.
    size_t count = strayCountOf(fault);
    size_t lines = 0;
    for (size_t at = fault.find("; "); at != std::string::npos; at = fault.find("; ", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, std::min<size_t>(count, 3)) << fault;
    EXPECT_EQ(takeStrayLogFault(), "") << "said twice";
}

INSTANTIATE_TEST_SUITE_P(LogCapture, StrayLogCalls, testing::ValuesIn(kStrayCases),
                         qelvux::test::CaseName());

// Threads that log all the while the connection's thread makes its calls and says its faults:
// each of their calls is counted once, and each of its own is its call's line.
TEST(LogCapture, EveryCallFromManyThreadsIsCountedOnce) {
    constexpr int kThreads = 4;
    constexpr int kLinesEach = 20000;
    startLogCapture();
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([] {
            for (int line = 0; line < kLinesEach; ++line) {
                logText("background");
            }
        });
    }
    size_t counted = 0;
    size_t ownLost = 0;
    for (int call = 0; call < 2000; ++call) {
        beginCallLog();
        logText("own");
        std::vector<LogLine> lines = endCallLog();
        if (lines.size() != 1 || lines[0].text != "own") {
            ++ownLost;
        }
        counted += strayCountOf(takeStrayLogFault());
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    counted += strayCountOf(takeStrayLogFault());
    EXPECT_EQ(counted, size_t{kThreads} * kLinesEach);
    EXPECT_EQ(ownLost, 0u);
}

#if GTEST_HAS_DEATH_TEST && !defined(_WIN32)
// A library thread may still log while the process exits, as when the library ends the process
// from its own code: at exit the capture closes under the lock, and the thread's later calls find
// it closed.
TEST(LogCaptureDeathTest, AThreadLoggingAsTheProcessExitsFindsTheCaptureClosed) {
    // valgrind counts the thread still running at exit as memory left allocated, and ends the
    // process with its own status.
    if (qelvux::test::underValgrind()) {
        GTEST_SKIP() << "under valgrind a thread running at exit is a leak of its own";
    }
    EXPECT_EXIT(
        {
            startLogCapture();
            std::thread([] {
                for (;;) {
                    logText("late");
                }
            }).detach();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            exit(0);
        },
        testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
