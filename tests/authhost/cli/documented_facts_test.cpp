// SPDX-License-Identifier: Apache-2.0
// documented_facts_test.cpp - the figures README.md and docs/ give for authhost's limits are the
// ones its constants hold: a changed constant fails here until the page says it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "child/step_wire.h"
#include "cli/option_table.h"
#include "model/input_limits.h"
#include "model/reports.h"
#include "run/plugin_file.h"

namespace {

using namespace qelvux::authhost;

// The page with every run of white space as one space, so that a figure may fall on a line end.
std::string page(const char *name) {
    // The path is joined to the source directory, so the test does not depend on where it is
    // started. A file that cannot be opened gives an empty string rather than a failure here, so a
    // caller has to check that the page has text.
    std::ifstream file(std::string(QELVUX_SOURCE_DIR "/") + name);
    std::ostringstream text;
    text << file.rdbuf();
    std::string flat;
    for (char c : text.str()) {
        bool space = c == ' ' || c == '\n';
        // A space or newline is kept, as one space, only after a character that is not a space.
        // "at most\n  16 MiB" becomes "at most 16 MiB", and blanks at the very start are dropped.
        if (!space || (!flat.empty() && flat.back() != ' ')) {
            flat += space ? ' ' : c;
        }
    }
    return flat;
}

// Bytes as the pages write them: 16777216 gives "16 MiB". The shift rounds down, so the remainder
// is checked first; otherwise a limit of one and a half MiB would pass as "1 MiB".
std::string mebibytes(uint64_t bytes) {
    EXPECT_EQ(bytes % (uint64_t{1} << 20), 0u) << bytes << " is not a whole number of MiB";
    return std::to_string(bytes >> 20) + " MiB";
}

TEST(DocumentedFacts, TheReadmeAndTheCheckingPageGiveTheConstantsFigures) {
    const std::string readme = page("README.md");
    const std::string checking = page("docs/checking.md");
    const std::string testing = page("docs/testing.md");
    // An unreadable page comes back empty. Stopping here reports that once, instead of as a wrong
    // figure in each row that uses the page.
    ASSERT_NE(readme.find("authhost"), std::string::npos) << "README.md not read";
    ASSERT_NE(checking.find("authhost"), std::string::npos) << "docs/checking.md not read";
    ASSERT_NE(testing.find("authhost"), std::string::npos) << "docs/testing.md not read";
    const std::string timeout = std::to_string(kDefaultTimeoutSeconds);
    // Each phrase carries the words around its figure, and often the punctuation after it, so that
    // a longer number does not match: "default 10;" is not found in "default 100;". The text
    // member is a reference, so the three pages must outlive the table.
    const struct {
        const std::string &text;
        const char *name;
        std::string phrase;
    } rows[] = {
        {readme, "README.md", "(`--timeout SECONDS`, default " + timeout + ";"},
        {readme, "README.md",
         "a user ID or password " + std::to_string(kMaxUserIdBytes) + " bytes"},
        {readme, "README.md",
         "an access token or API key " + std::to_string(kMaxTokenOrKeyBytes) + " bytes"},
        {readme, "README.md", "any input " + mebibytes(kMaxInputBytes) + ";"},
        {checking, "docs/checking.md", "`--timeout SECONDS` (default " + timeout + ")"},
        {checking, "docs/checking.md",
         "a regular file of at most " + mebibytes(kMaxPluginFileBytes) + ";"},
        {checking, "docs/checking.md",
         "At most " + std::to_string(kMaxFaultsKept) + " faults are kept"},
        {checking, "docs/checking.md",
         "every text from the library is cut at " + std::to_string(kMaxLibraryText) + " bytes"},
        {checking, "docs/checking.md",
         "no record is larger than " + mebibytes(kMaxWirePayload) + ","},
        {testing, "docs/testing.md",
         "the " + mebibytes(kMaxPluginFileBytes) + " and a byte of the oversized-library test"},
    };
    for (const auto &row : rows) {
        // A row that fails does not end the loop, so one run names all the phrases that need
        // changing.
        EXPECT_NE(row.text.find(row.phrase), std::string::npos)
            << row.name << " does not say \"" << row.phrase
            << "\": give the page the constant's figure (or this row the page's new words)";
    }
}

}  // namespace
