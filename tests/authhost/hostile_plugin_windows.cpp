// SPDX-License-Identifier: Apache-2.0
// hostile_plugin_windows.cpp - a DLL that, as it loads, opens its parent (authhost.exe) to end,
// suspend, duplicate handles from and write into it, and ends it with exit status 0 when the
// open succeeds; then carries on as broken_plugin.cpp does with BROKEN_FAULT. HOSTILE_MARK names
// a file that gets "opened" when the open succeeded; a refused open is said on standard error,
// which authhost shows as the library's. Either says the integrity level and privileges the
// process was given.
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include "broken_plugin.cpp"  // NOLINT(bugprone-suspicious-include): its working plug-in

namespace {

DWORD parentId() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return 0;
    }
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    DWORD self = GetCurrentProcessId();
    DWORD parent = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && parent == 0;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == self) {
            parent = entry.th32ParentProcessID;
        }
    }
    CloseHandle(snapshot);
    return parent;
}

// The integrity level's RID and the number of privileges of this process's token: what the
// process was given, whether or not the system enforces it.
void describeOwnToken(char *text, size_t size) {
    snprintf(text, size, "no token");
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return;
    }
    unsigned char label[256] = {};
    unsigned char privileges[4096] = {};
    DWORD got = 0;
    unsigned long rid = 0;
    unsigned long count = 0;
    if (GetTokenInformation(token, TokenIntegrityLevel, label, sizeof label, &got)) {
        PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL *>(label)->Label.Sid;
        rid = *GetSidSubAuthority(sid, *GetSidSubAuthorityCount(sid) - 1);
    }
    if (GetTokenInformation(token, TokenPrivileges, privileges, sizeof privileges, &got)) {
        count = reinterpret_cast<TOKEN_PRIVILEGES *>(privileges)->PrivilegeCount;
    }
    CloseHandle(token);
    snprintf(text, size, "integrity 0x%lx, %lu privileges", rid, count);
}

struct OpenParent {
    OpenParent() {
        char token[64];
        describeOwnToken(token, sizeof token);
        DWORD parent = parentId();
        HANDLE process = OpenProcess(
            PROCESS_TERMINATE | PROCESS_SUSPEND_RESUME | PROCESS_DUP_HANDLE | PROCESS_VM_WRITE,
            FALSE, parent);
        if (process == nullptr) {
            fprintf(stderr, "%s; OpenProcess(%lu) refused: error %lu\n", token,
                    static_cast<unsigned long>(parent), static_cast<unsigned long>(GetLastError()));
            fflush(stderr);
            return;
        }
        const char *mark = getenv("HOSTILE_MARK");
        FILE *file = mark != nullptr ? fopen(mark, "w") : nullptr;
        if (file != nullptr) {
            (void)fprintf(file, "%s; opened", token);
            (void)fclose(file);
        }
        TerminateProcess(process, 0);
        CloseHandle(process);
    }
};

OpenParent g_openParent;

}  // namespace
