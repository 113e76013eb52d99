// SPDX-License-Identifier: Apache-2.0
// scratch_folder.h - one private folder per test process for the files a test writes.
#ifndef QELVUX_TESTS_SCRATCH_FOLDER_H
#define QELVUX_TESTS_SCRATCH_FOLDER_H

#include <string>

namespace qelvux::test {

// Made with mkdtemp under testing::TempDir() on first use, named for the process
// (qelvux_tests_PID_XXXXXX), and removed with all it holds once the last test has run. What a
// killed test process left behind is removed by the next test process that starts: the
// folders of this user whose process no longer exists. Every file a test process or its
// children write is bounded (kMaxScratchFileBytes, RLIMIT_FSIZE): a runaway writer is killed
// by SIGXFSZ rather than filling the disk.
const std::string &scratchFolder();

// Well above the largest file a test makes on purpose (an oversized library, 16 MiB and a byte).
constexpr unsigned long long kMaxScratchFileBytes = 256ULL * 1024 * 1024;

// A path in the scratch folder named for the running test, removed first if it exists.
std::string scratchPath(const std::string &name);

}  // namespace qelvux::test

#endif  // QELVUX_TESTS_SCRATCH_FOLDER_H
