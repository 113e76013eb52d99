// SPDX-License-Identifier: Apache-2.0
// private_file_test.cpp - what a path's problem says, in the words of each PathProblem and with
// the path and its folder quoted where they need to be; and which folder a path is in.
#include <gtest/gtest.h>

#include <string>

#include "output/text_quote.h"
#include "run/private_file.h"

namespace {

using namespace qelvux::authhost;

TEST(PrivateFile, EachPathProblemHasItsOwnWords) {
    struct Row {
        PathProblem problem;
        const char *system;
        const char *says;  // after "out/token.bin: "
    } const rows[] = {
        {PathProblem::kSystem, "No such file or directory", "No such file or directory"},
        {PathProblem::kNotAFolder, "", "out is not a folder"},
        {PathProblem::kNoFolder, "", "no folder out"},
        {PathProblem::kFolderNotWritable, "Permission denied",
         "the folder out is not writable: Permission denied"},
        {PathProblem::kSymbolicLink, "", "a symbolic link; authhost does not write through one"},
        {PathProblem::kNotRegular, "", "not a regular file"},
        {PathProblem::kStickyOwner, "",
         "belongs to another user, and the sticky folder lets only its owner replace it"},
        {PathProblem::kCannotOpen, "Access is denied (error 5)",
         "cannot be opened: Access is denied (error 5)"},
        {PathProblem::kUnresolved, "", "cannot be resolved"},
        {PathProblem::kNoAccessList, "", "cannot make an owner-only access list"},
        {PathProblem::kRefused, "Access is denied (error 5)",
         "the system refused: Access is denied (error 5)"},
        {PathProblem::kWriteFailed, "Disk full (error 112)",
         "the write failed: Disk full (error 112)"},
        {PathProblem::kNotReplaced, "Access is denied (error 5)",
         "cannot replace it: Access is denied (error 5)"},
    };
    for (const Row &row : rows) {
        PathFailure failure{row.problem, row.system};
        EXPECT_EQ(describePathFailure("out/token.bin", failure),
                  std::string("out/token.bin: ") + row.says)
            << static_cast<int>(row.problem);
    }
}

TEST(PrivateFile, NamesAreQuotedWhereTheyNeedToBe) {
    const std::string folder = "ev\x1bil";
    const std::string path = folder + "/token.bin";
    ASSERT_NE(printableOrQuoted(folder), folder);
    EXPECT_EQ(describePathFailure(path, {PathProblem::kNotAFolder, ""}),
              printableOrQuoted(path) + ": " + printableOrQuoted(folder) + " is not a folder");
    EXPECT_EQ(describePathFailure(path, {PathProblem::kNoFolder, ""}),
              printableOrQuoted(path) + ": no folder " + printableOrQuoted(folder));
    EXPECT_EQ(describePathFailure(path, {PathProblem::kFolderNotWritable, "Permission denied"}),
              printableOrQuoted(path) + ": the folder " + printableOrQuoted(folder) +
                  " is not writable: Permission denied");
}

TEST(PrivateFile, FolderOfAPath) {
    struct Row {
        const char *path;
        const char *folder;
    } const rows[] = {
        {"token.bin", "."},        {"out/token.bin", "out"},  {"/a/b/token.bin", "/a/b"},
        {"/token.bin", "/"},
#ifdef _WIN32
        {"out\\token.bin", "out"}, {"C:\\token.bin", "C:\\"}, {"C:/a\\b/token.bin", "C:/a\\b"},
        {"\\token.bin", "\\"},
#endif
    };
    for (const Row &row : rows) {
        EXPECT_EQ(folderOf(row.path), row.folder) << row.path;
    }
}

}  // namespace
