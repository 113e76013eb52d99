// SPDX-License-Identifier: Apache-2.0
// loaded_modules_posix.cpp - the loader's own list, through dl_iterate_phdr.
#include <link.h>

#include "child/loaded_modules.h"

namespace qelvux::authhost {
namespace {

int addModule(struct dl_phdr_info *info, size_t, void *context) {
    auto *names = static_cast<std::vector<std::string> *>(context);
    if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
        names->push_back(info->dlpi_name);
    }
    return 0;
}

}  // namespace

std::vector<std::string> loadedModules() {
    std::vector<std::string> names;
    dl_iterate_phdr(addModule, &names);
    return names;
}

}  // namespace qelvux::authhost
