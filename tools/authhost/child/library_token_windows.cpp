// SPDX-License-Identifier: Apache-2.0
// library_token_windows.cpp - a restricted copy of authhost.exe's token at low integrity. A low
// process may not open a medium one for anything but limited queries and waiting. What the
// system made of the token is read back, and whether it enforces it is tried out on a thread of
// authhost's own, before the report takes its word (Wine, for one, does neither).
#include <windows.h>

#include "child/library_token.h"
#include "platform/error_text_windows.h"

namespace qelvux::authhost {
namespace {

constexpr DWORD kHostileRights =
    PROCESS_TERMINATE | PROCESS_SUSPEND_RESUME | PROCESS_DUP_HANDLE | PROCESS_VM_WRITE;

std::string failed(const char *what) {
    return std::string(what) + ": " + windowsErrorText(GetLastError());
}

bool setLowIntegrity(HANDLE token) {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    if (!CreateWellKnownSid(WinLowLabelSid, nullptr, sid, &size)) {
        return false;
    }
    TOKEN_MANDATORY_LABEL label = {};
    label.Label.Sid = sid;
    label.Label.Attributes = SE_GROUP_INTEGRITY;
    return SetTokenInformation(token, TokenIntegrityLevel, &label,
                               static_cast<DWORD>(sizeof label + GetLengthSid(sid))) != FALSE;
}

// Whether a thread of this process, impersonating the token, is refused this process.
bool refusesAuthhost(HANDLE token) {
    HANDLE impersonation = nullptr;
    if (!DuplicateToken(token, SecurityImpersonation, &impersonation)) {
        return false;
    }
    bool refused = false;
    if (SetThreadToken(nullptr, impersonation)) {
        HANDLE self = OpenProcess(kHostileRights, FALSE, GetCurrentProcessId());
        refused = self == nullptr;
        if (self != nullptr) {
            CloseHandle(self);
        }
        RevertToSelf();
    }
    CloseHandle(impersonation);
    return refused;
}

// What the system made of the token, which is not always what was set (Wine keeps both).
void readBack(HANDLE token, LibraryToken *made) {
    unsigned char label[256] = {};
    DWORD size = 0;
    if (GetTokenInformation(token, TokenIntegrityLevel, label, sizeof label, &size)) {
        PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL *>(label)->Label.Sid;
        made->integrity = *GetSidSubAuthority(sid, *GetSidSubAuthorityCount(sid) - 1u);
    }
    unsigned char privileges[4096] = {};
    if (GetTokenInformation(token, TokenPrivileges, privileges, sizeof privileges, &size)) {
        made->privileges = reinterpret_cast<TOKEN_PRIVILEGES *>(privileges)->PrivilegeCount;
    }
}

}  // namespace

LibraryToken makeLibraryToken() {
    LibraryToken made;
    HANDLE own = nullptr;
    if (!OpenProcessToken(
            GetCurrentProcess(),
            TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY | TOKEN_ADJUST_DEFAULT, &own)) {
        made.refusal = failed("OpenProcessToken");
        return made;
    }
    HANDLE restricted = nullptr;
    BOOL created = CreateRestrictedToken(own, DISABLE_MAX_PRIVILEGE, 0, nullptr, 0, nullptr, 0,
                                         nullptr, &restricted);
    DWORD createError = GetLastError();
    CloseHandle(own);
    if (!created) {
        SetLastError(createError);
        made.refusal = failed("CreateRestrictedToken");
        return made;
    }
    if (!setLowIntegrity(restricted)) {
        made.refusal = failed("SetTokenInformation(TokenIntegrityLevel)");
        CloseHandle(restricted);
        return made;
    }
    made.token = restricted;
    readBack(restricted, &made);
    made.enforced = refusesAuthhost(restricted);
    return made;
}

void releaseLibraryToken(LibraryToken *token) {
    if (token->token != nullptr) {
        CloseHandle(static_cast<HANDLE>(token->token));
        token->token = nullptr;
    }
}

}  // namespace qelvux::authhost
