// SPDX-License-Identifier: Apache-2.0
// scratch_folder.h - one private folder per test process for the files a test writes.
#ifndef QELVUX_TESTS_SCRATCH_FOLDER_H
#define QELVUX_TESTS_SCRATCH_FOLDER_H

#include <string>

namespace qelvux::test {

// Made with mkdtemp under testing::TempDir() on first use and removed with all it holds once
// the last test has run. A process killed before then leaves it behind in $TMPDIR; its name
// says what made it, and nothing reuses it.
const std::string &scratchFolder();

// A path in the scratch folder named for the running test, removed first if it exists.
std::string scratchPath(const std::string &name);

}  // namespace qelvux::test

#endif  // QELVUX_TESTS_SCRATCH_FOLDER_H
