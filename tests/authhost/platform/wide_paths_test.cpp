// SPDX-License-Identifier: Apache-2.0
// wide_paths_test.cpp - Windows: a path that is not UTF-8 opens nothing, even where the file its
// U+FFFD stand-in would name exists; a module path that is not UTF-16 is named, never dropped,
// and never as a path that opens another file.
#include <errno.h>
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include <functional>
#include <string>

#include "child/loaded_modules.h"
#include "output/json_writer.h"
#include "output/text_quote.h"
#include "platform/platform.h"
#include "run/plugin_file.h"
#include "run/private_file.h"
#include "wide_text_windows.h"

namespace {

using qelvux::authhost::absoluteFilePath;
using qelvux::authhost::checkPrivateFileTarget;
using qelvux::authhost::hashFileAt;
using qelvux::authhost::moduleName;
using qelvux::authhost::openFile;
using qelvux::authhost::openRegularFile;
using qelvux::authhost::quoted;

// A file whose name holds U+FFFD, the one a lenient converter makes of the 0xff byte in
// badPath(); both are in a folder of this process's own.
class StandInFile : public ::testing::Test {
  protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
        folder_ = std::wstring(temp) + L"authhost-wide-" + std::to_wstring(GetCurrentProcessId());
        ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
        standIn_ = folder_ + L"\\stand-in-\xfffd.bin";
        HANDLE file = CreateFileW(standIn_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file, "bytes", 5, &written, nullptr));
        CloseHandle(file);
        ASSERT_TRUE(qelvux::host::toUtf8(folder_.data(), folder_.size(), &narrowFolder_));
    }
    void TearDown() override {
        DeleteFileW(standIn_.c_str());
        RemoveDirectoryW(folder_.c_str());
    }
    std::string goodPath() const {
        return narrowFolder_ + "\\stand-in-\xef\xbf\xbd.bin";
    }
    std::string badPath() const {
        return narrowFolder_ + "\\stand-in-\xff.bin";
    }
    std::wstring folder_, standIn_;
    std::string narrowFolder_;
};

const char *const kNotUtf8 = ": not valid UTF-8, so it names no file";

struct PathCall {
    const char *name;
    // Whether the call opened or accepted path; what it said when it did not.
    std::function<bool(const std::string &path, std::string *error)> call;
    // What the refusal says, where the call gives its own message.
    const char *says = nullptr;
};

void PrintTo(const PathCall &row, std::ostream *out) {
    *out << row.name;
}

const PathCall kPathCalls[] = {
    {"openFile",
     [](const std::string &path, std::string *error) {
         FILE *file = openFile(path, "rb");
         *error = strerror(errno);
         return file != nullptr && fclose(file) == 0;
     }},
    {"openRegularFile",
     [](const std::string &path, std::string *error) {
         qelvux::authhost::PathFailure failure;
         FILE *file = openRegularFile(path, &failure);
         *error = qelvux::authhost::describePathFailure(path, failure);
         return file != nullptr && fclose(file) == 0;
     }},
    {"absoluteFilePath",
     [](const std::string &path, std::string *error) {
         std::string absolute;
         qelvux::authhost::PathFailure failure;
         bool found = absoluteFilePath(path, &absolute, &failure);
         *error = qelvux::authhost::describePathFailure(path, failure);
         return found;
     },
     kNotUtf8},
    {"checkPrivateFileTarget", checkPrivateFileTarget, kNotUtf8},
    {"hashFileAt",
     [](const std::string &path, std::string *error) {
         uint64_t size = 0;
         std::string sha256;
         *error = "not hashed";
         return hashFileAt(path, &size, &sha256);
     }},
};

class PathNotUtf8 : public StandInFile, public ::testing::WithParamInterface<PathCall> {};

TEST_P(PathNotUtf8, OpensNothingWhereTheStandInWouldOpenAFile) {
    std::string error;
    ASSERT_TRUE(GetParam().call(goodPath(), &error)) << error;
    error.clear();
    EXPECT_FALSE(GetParam().call(badPath(), &error));
    EXPECT_FALSE(error.empty());
    if (GetParam().says != nullptr) {
        // The name's byte that is not UTF-8 shows it quoted, as every such name in a message.
        EXPECT_EQ(error, quoted(badPath()) + GetParam().says);
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, PathNotUtf8, ::testing::ValuesIn(kPathCalls),
                         [](const auto &row) { return std::string(row.param.name); });

struct ModuleCase {
    const char *name;
    std::wstring path;
    std::string expected;
};

void PrintTo(const ModuleCase &row, std::ostream *out) {
    *out << row.name;
}

class ModuleNames : public ::testing::TestWithParam<ModuleCase> {};

TEST_P(ModuleNames, KeepEveryUnitAndAreUtf8OnlyForUtf16) {
    const ModuleCase &row = GetParam();
    std::string name = moduleName(row.path.data(), row.path.size());
    EXPECT_EQ(name, row.expected);
    std::string strict;
    bool utf16 = qelvux::host::toUtf8(row.path.data(), row.path.size(), &strict);
    EXPECT_EQ(qelvux::authhost::isValidUtf8(reinterpret_cast<const unsigned char *>(name.data()),
                                            name.size()),
              utf16);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ModuleNames,
    ::testing::Values(
        ModuleCase{"ascii", L"C:\\w\\a.dll", "C:\\w\\a.dll"},
        ModuleCase{"pair", L"C:\\\xd83d\xdd11.dll", "C:\\\xf0\x9f\x94\x91.dll"},
        ModuleCase{"lone_high", L"C:\\\xd800.dll", "C:\\\xed\xa0\x80.dll"},
        ModuleCase{"lone_low", L"C:\\\xdfff.dll", "C:\\\xed\xbf\xbf.dll"},
        // Once one unit is lone, a pair and a two-byte letter are three bytes each too.
        ModuleCase{"lone_with_others", L"\xfc\xd800\xd83d\xdd11",
                   "\xe0\x83\xbc\xed\xa0\x80\xed\xa0\xbd\xed\xb4\x91"}),
    [](const auto &row) { return std::string(row.param.name); });

// What a lenient converter makes of a lone surrogate is U+FFFD: that file exists, and the name
// given for the module must not open it.
TEST_F(StandInFile, ModuleNameNotUtf16OpensNoOtherFile) {
    std::wstring lone = folder_ + L"\\stand-in-\xd800.bin";
    uint64_t size = 0;
    std::string sha256;
    std::string name = moduleName(lone.data(), lone.size());
    EXPECT_NE(name.find("stand-in-\xed\xa0\x80.bin"), std::string::npos);
    EXPECT_FALSE(hashFileAt(name, &size, &sha256));
    EXPECT_TRUE(hashFileAt(goodPath(), &size, &sha256));
}

}  // namespace
