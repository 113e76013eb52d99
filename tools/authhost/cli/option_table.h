// SPDX-License-Identifier: Apache-2.0
// option_table.h - authhost's options as one table, and the parser that reads the command
// line by it into the record of model/options.h.
#ifndef AUTHHOST_OPTION_TABLE_H
#define AUTHHOST_OPTION_TABLE_H

#include <span>
#include <string>
#include <vector>

#include "model/options.h"

namespace qelvux::authhost {

struct ParsedOptions {
    bool ok = false;
    Options options;
    std::string error;  // without the program name
};

// One row per option, as Heimdal's getarg keeps them: what the option sets, and how --help shows
// it. Rows are in --help's order; the fields most rows need come first.
struct OptionRow {
    const char *name = nullptr;             // "--quiet"
    const char *argument = nullptr;         // what --help calls the value; null: it takes none
    const char *help = nullptr;             // --help's text, a line per '\n'
    bool Options::*given = nullptr;         // set when the option is given
    std::string Options::*value = nullptr;  // takes the value
    const char *needs = nullptr;            // what an empty value lacks; null: an empty one will do
    bool forDecode = false;                 // meaningful with decode too
    const char *shortName = nullptr;        // "-q"
    const char *heading = nullptr;          // --help's heading above this row
    CredentialSource chooses = CredentialSource::kDemo;             // the credential it chooses
    Command command = Command::kRun;                                // the command it asks for
    std::string (*take)(Options *, const std::string &) = nullptr;  // a value of another type
};

std::span<const OptionRow> optionRows();

// Parses the arguments after the program name. Values come as "--name VALUE" or
// "--name=VALUE".
ParsedOptions parseOptions(const std::vector<std::string> &arguments);

}  // namespace qelvux::authhost

#endif  // AUTHHOST_OPTION_TABLE_H
