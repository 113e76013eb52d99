// SPDX-License-Identifier: Apache-2.0
// version_resource.h - a Windows module's version as its version resource gives it, for a DLL,
// which carries no version note.
#ifndef AUTHHOST_VERSION_RESOURCE_H
#define AUTHHOST_VERSION_RESOURCE_H

#include <string>

namespace qelvux::authhost {

// The FileVersion string of the file's version resource, followed by " (commit ...)" when its
// Comments string names a commit, in the form of the .so's note. False when there is none, or
// when it is not printable ASCII of at most 128 bytes.
bool readVersionResource(const std::string &path, std::string *mark);

}  // namespace qelvux::authhost

#endif  // AUTHHOST_VERSION_RESOURCE_H
