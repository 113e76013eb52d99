// SPDX-License-Identifier: Apache-2.0
// plugin_facts.h - what the report says of the plug-in's file: which file it is, and what it
// holds. The open file itself stays with the run that loads it.
#ifndef AUTHHOST_PLUGIN_FACTS_H
#define AUTHHOST_PLUGIN_FACTS_H

#include <stdint.h>

#include <string>

#include "model/library_image.h"

namespace qelvux::authhost {

struct PluginFacts {
    std::string path;  // absolute
    uint64_t size = 0;
    std::string sha256;  // 64 hex digits
    LibraryImage image;
};

}  // namespace qelvux::authhost

#endif  // AUTHHOST_PLUGIN_FACTS_H
