// SPDX-License-Identifier: Apache-2.0
// loaded_modules.h - the libraries mapped into this process, so that what loading the plug-in
// brought in besides itself can be named.
#ifndef AUTHHOST_LOADED_MODULES_H
#define AUTHHOST_LOADED_MODULES_H

#include <string>
#include <vector>

namespace qelvux::authhost {

// Their file names, as the loader recorded them.
std::vector<std::string> loadedModules();

}  // namespace qelvux::authhost

#endif  // AUTHHOST_LOADED_MODULES_H
