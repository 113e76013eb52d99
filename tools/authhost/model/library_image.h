// SPDX-License-Identifier: Apache-2.0
// library_image.h - what a plug-in file is, read from its own header before any loader sees
// it: an ELF shared object or a Windows DLL, for which machine, and whether this authhost can
// load it. Also the version mark the build puts into the library.
#ifndef AUTHHOST_LIBRARY_IMAGE_H
#define AUTHHOST_LIBRARY_IMAGE_H

#include <stddef.h>

#include <string>

namespace qelvux::authhost {

struct LibraryImage {
    std::string description;  // "ELF 64-bit LSB shared object, x86-64"; "not a library"
    bool loadableHere = false;
    std::string problem;  // why not, for people; empty when loadable
    bool hasVersionMark = false;
    std::string versionMark;  // printable ASCII only
};

// bytes is the whole file.
LibraryImage inspectLibraryImage(const unsigned char *bytes, size_t size);

// What the library of this platform looks like, for messages: "ELF 64-bit LSB shared object,
// x86-64".
std::string expectedLibraryDescription();

}  // namespace qelvux::authhost

#endif  // AUTHHOST_LIBRARY_IMAGE_H
