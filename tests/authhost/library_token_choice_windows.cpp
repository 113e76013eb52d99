// SPDX-License-Identifier: Apache-2.0
// library_token_choice_windows.cpp - in place of library_token_windows.cpp, the token a system
// might give, chosen by AUTHHOST_TEST_TOKEN: "refused" (no token), "unusable" (a handle no
// process can be started with) or "enforced" (authhost.exe's own token, said to be low and
// enforced), so that the report and the start are seen for what Wine never gives.
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include "child/library_token.h"

namespace qelvux::authhost {

LibraryToken makeLibraryToken() {
    LibraryToken made;
    const char *choice = getenv("AUTHHOST_TEST_TOKEN");
    if (choice == nullptr || strcmp(choice, "refused") == 0) {
        made.refusal = "CreateRestrictedToken: Access is denied (error 5)";
    } else if (strcmp(choice, "unusable") == 0) {
        made.token = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        made.integrity = kLowIntegrityRid;
        made.enforced = true;
    } else if (strcmp(choice, "enforced") == 0) {
        HANDLE own = nullptr;
        HANDLE copy = nullptr;
        if (OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &own)) {
            DuplicateTokenEx(own, TOKEN_ALL_ACCESS, nullptr, SecurityImpersonation, TokenPrimary,
                             &copy);
            CloseHandle(own);
        }
        made.token = copy;
        made.integrity = kLowIntegrityRid;
        made.privileges = 1;
        made.enforced = true;
    }
    return made;
}

void releaseLibraryToken(LibraryToken *token) {
    if (token->token != nullptr) {
        CloseHandle(static_cast<HANDLE>(token->token));
        token->token = nullptr;
    }
}

}  // namespace qelvux::authhost
