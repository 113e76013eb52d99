// SPDX-License-Identifier: Apache-2.0
// library_token.h - the token the library's process runs with on Windows: authhost.exe's own,
// without privileges and at low integrity, so that it cannot open authhost.exe to end, suspend,
// read or write it, nor take its handles.
#ifndef AUTHHOST_LIBRARY_TOKEN_H
#define AUTHHOST_LIBRARY_TOKEN_H

#include <string>

namespace qelvux::authhost {

struct LibraryToken {
    void *token = nullptr;         // a primary token; null: authhost.exe's own
    unsigned long integrity = 0;   // the RID of its integrity level as read back
    unsigned long privileges = 0;  // how many it kept (SeChangeNotifyPrivilege stays)
    bool enforced = false;         // a thread with it was refused authhost.exe for terminate
    std::string refusal;  // why there is none: "CreateRestrictedToken: Access is denied (error 5)"
};

constexpr unsigned long kLowIntegrityRid = 0x1000;  // S-1-16-4096

// Whether the system gave the token what was asked: low integrity, no privilege but the one
// every token keeps.
inline bool tokenApplied(const LibraryToken &token) {
    return token.integrity == kLowIntegrityRid && token.privileges <= 1;
}

LibraryToken makeLibraryToken();
void releaseLibraryToken(LibraryToken *token);

}  // namespace qelvux::authhost

#endif  // AUTHHOST_LIBRARY_TOKEN_H
