// SPDX-License-Identifier: Apache-2.0
// library_process_windows.cpp - authhost.exe started again as the library's process: the
// request on its standard input, its standard output and error on pipes of their own, its
// records on an inherited pipe named on its command line, all of it in a job object that dies
// with authhost, under a low-integrity token without privileges. Error dialogs are off, so an
// unattended check never waits for a click.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include "child/library_process.h"
#include "child/library_request.h"
#include "child/library_token.h"
#include "platform/error_text_windows.h"

namespace qelvux::authhost {
namespace {

constexpr size_t kMaxRequestBytes = 4 * 1024 * 1024;
constexpr UINT kQuietErrorMode =
    SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX;

// Sends at most 64 KiB at a time, so a size_t never has to fit a DWORD: 150000 bytes go as 65536,
// 65536 and 18928. A write of zero bytes counts as a failure, as the loop would otherwise never
// end.
bool writeAll(HANDLE handle, const unsigned char *bytes, size_t size) {
    while (size > 0) {
        DWORD chunk = size > 65536 ? 65536 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(handle, bytes, chunk, &written, nullptr) || written == 0) {
            return false;
        }
        bytes += written;
        size -= written;
    }
    return true;
}

// The context is the pipe handle itself, not a pointer to one as in the POSIX file.
bool deliverToPipe(void *context, const SecretBytes &records) {
    return writeAll(static_cast<HANDLE>(context), records.data(), records.size());
}

LONG WINAPI endOnCrash(EXCEPTION_POINTERS *exception) {
    // The exception code is the exit status the parent reads, as with no handler at all, but
    // without a debugger or a dialog in between.
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

// One per pipe, each served by its own thread. The thread works through these pointers into the
// report, so the reader and the report must outlive it.
struct Reader {
    HANDLE pipe = nullptr;
    CapturedOutput *captured = nullptr;  // null: the records
    ReportAssembly *assembly = nullptr;
    HANDLE thread = nullptr;
};

DWORD WINAPI readPipe(void *context) {
    auto *reader = static_cast<Reader *>(context);
    unsigned char chunk[16384];
    for (;;) {
        DWORD count = 0;
        // ReadFile fails once every write end of the pipe is closed, which is the normal way out
        // of this loop.
        if (!ReadFile(reader->pipe, chunk, sizeof chunk, &count, nullptr) || count == 0) {
            break;
        }
        if (reader->captured == nullptr) {
            feedRecords(reader->assembly, chunk, count);
            // The records carry the token, so no chunk of them stays behind on this thread's
            // stack.
            SecureZeroMemory(chunk, count);
            continue;
        }
        keepCaptured(reader->captured, chunk, count);
    }
    return 0;
}

std::wstring ownPath() {
    // The buffer is as long as the longest extended Windows path, and is then cut to the length
    // returned, which leaves out the terminator. On failure that length is 0 and the path comes
    // back empty.
    std::wstring path(32768, L'\0');
    DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    path.resize(length);
    return path;
}

// Takes the addresses so that each handle is nulled after closing; closing it again, or closing
// one that was never opened, then does nothing.
void closeAll(std::initializer_list<HANDLE *> handles) {
    for (HANDLE *handle : handles) {
        if (*handle != nullptr && *handle != INVALID_HANDLE_VALUE) {
            CloseHandle(*handle);
        }
        *handle = nullptr;
    }
}

// Call it straight after the call that failed: any other system call in between may replace the
// error code.
std::string lastError(const char *what) {
    return std::string(what) + " failed: " + windowsErrorText(GetLastError());
}

// Under the library token where the system gives one; with authhost.exe's own where it refuses
// to start a process with it, and the refusal goes into the report.
BOOL startLibraryProcess(LibraryToken *token, const std::wstring &program,
                         std::wstring *commandLine, STARTUPINFOW *startup,
                         PROCESS_INFORMATION *process) {
    // Suspended, so that the caller can put the process into the job before it runs any of its
    // code.
    constexpr DWORD kFlags = CREATE_SUSPENDED | CREATE_NO_WINDOW;
    if (token->token != nullptr) {
        if (CreateProcessAsUserW(static_cast<HANDLE>(token->token), program.c_str(),
                                 &(*commandLine)[0], nullptr, nullptr, TRUE, kFlags, nullptr,
                                 nullptr, startup, process)) {
            return TRUE;
        }
        DWORD error = GetLastError();
        // A passing shortage says nothing against the token, so the token is kept and the caller's
        // second try uses it again.
        if (transientStartError(error)) {
            return FALSE;
        }
        token->refusal = "CreateProcessAsUser: " + windowsErrorText(error);
        releaseLibraryToken(token);
    }
    // The command line is passed as a writable buffer because CreateProcessW may change it in
    // place.
    return CreateProcessW(program.c_str(), &(*commandLine)[0], nullptr, nullptr, TRUE, kFlags,
                          nullptr, nullptr, startup, process);
}

// Tells three outcomes apart: no token was used, the token was applied and is enforced, or it was
// given but does not hold. Only the second counts as isolation. It reads the token, so it runs
// before the caller releases it.
void describeToken(const LibraryToken &token, RunReport *report) {
    if (token.token == nullptr) {
        report->notIsolated =
            "it runs with authhost.exe's own token: the system refused a restricted token (" +
            token.refusal + ")";
        return;
    }
    if (tokenApplied(token) && token.enforced) {
        std::string part = "a low-integrity token without privileges";
        // Joined to what the job object already gave, as in "a job object of one process, without
        // UI access, a low-integrity token without privileges".
        report->isolation = report->isolation.empty() ? part : report->isolation + ", " + part;
        return;
    }
    char given[96];
    snprintf(given, sizeof given, "integrity 0x%lx, %lu privileges", token.integrity,
             token.privileges);
    report->notIsolated =
        std::string("the system does not apply or enforce the restricted token (") + given +
        "): the process could open authhost.exe for terminate, suspend, handle duplication and "
        "memory writes";
}

}  // namespace

int libraryProcessMain(const char *reportHandle) {
    SetErrorMode(kQuietErrorMode);
    SetUnhandledExceptionFilter(endOnCrash);
    // An inherited handle has the same value in both processes, so the parent sends it as decimal
    // text: "612" on the command line becomes handle 612 here.
    HANDLE report =
        reinterpret_cast<HANDLE>(static_cast<uintptr_t>(strtoull(reportHandle, nullptr, 10)));
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    SecretBytes requestBytes;
    unsigned char chunk[16384];
    for (;;) {
        DWORD count = 0;
        // Reads until the parent closes its end, as the request carries no end mark that this loop
        // looks at.
        if (!ReadFile(input, chunk, sizeof chunk, &count, nullptr) || count == 0) {
            break;
        }
        requestBytes.append(chunk, count);
        SecureZeroMemory(chunk, count);
        // Tested after the append, so the buffer can pass the limit by less than one chunk before
        // the process gives up.
        if (requestBytes.size() > kMaxRequestBytes) {
            return 125;
        }
    }
    ConnectionRequest request;
    SecretBytes secret;
    if (!decodeRequest(requestBytes.data(), requestBytes.size(), &request, &secret)) {
        return 125;
    }
    // The encoded request holds the secret too, so it is cleared before the library is loaded;
    // only the decoded copy stays for the run.
    requestBytes.clear();
    runConnection(request, secret, RecordSink{deliverToPipe, report});
    secret.clear();
    // What is still buffered must reach the pipes before ExitProcess ends the process.
    fflush(nullptr);
    ExitProcess(0);
}

// The parent's side: pipes, job and token first, then the suspended start, the readers, the
// request, the wait and the cleanup. It returns true on each path, since no fork brings a child
// back through here.
bool runWatchedConnection(const ConnectionRequest &request, const SecretBytes &secret,
                          int timeoutSeconds, ReportAssembly *assembly) {
    RunReport &report = *assembly->report;
    report.timeoutSeconds = timeoutSeconds;
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr;
    HANDLE errRead = nullptr, errWrite = nullptr, recordRead = nullptr, recordWrite = nullptr;
    if (!CreatePipe(&inRead, &inWrite, &inherited, 0) ||
        !CreatePipe(&outRead, &outWrite, &inherited, 0) ||
        !CreatePipe(&errRead, &errWrite, &inherited, 0) ||
        !CreatePipe(&recordRead, &recordWrite, &inherited, 0)) {
        report.processEnd = ProcessEnd::kNotStarted;
        // The error text is taken before closeAll, whose CloseHandle calls could replace the code.
        report.processError = lastError("CreatePipe");
        closeAll({&inRead, &inWrite, &outRead, &outWrite, &errRead, &errWrite, &recordRead,
                  &recordWrite});
        return true;
    }
    // authhost's own ends stay out of the child.
    for (HANDLE own : {inWrite, outRead, errRead, recordRead}) {
        // With a copy of inWrite in its own hands, the child would never see the end of its
        // standard input.
        SetHandleInformation(own, HANDLE_FLAG_INHERIT, 0);
    }
    std::wstring program = ownPath();
    // The quotes keep a program path with spaces as one argument, so the handle stays argv[2].
    std::wstring commandLine = L"\"" + program + L"\" --internal-library-process " +
                               std::to_wstring(reinterpret_cast<uintptr_t>(recordWrite));
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process = {};
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    // Without a job the run goes on, and the report's isolation then names the token at most.
    if (job != nullptr) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
        // One process: the plug-in starts none, and a library cannot start one to outlive it.
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE |
                                                  JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION |
                                                  JOB_OBJECT_LIMIT_ACTIVE_PROCESS;
        limits.BasicLimitInformation.ActiveProcessLimit = 1;
        bool limited =
            SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        // No clipboard, no other process's windows, no desktop or system settings.
        JOBOBJECT_BASIC_UI_RESTRICTIONS ui = {};
        ui.UIRestrictionsClass = JOB_OBJECT_UILIMIT_DESKTOP | JOB_OBJECT_UILIMIT_DISPLAYSETTINGS |
                                 JOB_OBJECT_UILIMIT_EXITWINDOWS | JOB_OBJECT_UILIMIT_GLOBALATOMS |
                                 JOB_OBJECT_UILIMIT_HANDLES | JOB_OBJECT_UILIMIT_READCLIPBOARD |
                                 JOB_OBJECT_UILIMIT_SYSTEMPARAMETERS |
                                 JOB_OBJECT_UILIMIT_WRITECLIPBOARD;
        // The call stands before "&& limited" so that the UI restrictions are set even when the
        // first limits were refused.
        limited =
            SetInformationJobObject(job, JobObjectBasicUIRestrictions, &ui, sizeof ui) && limited;
        report.isolation = limited ? "a job object of one process, without UI access"
                                   : "a job object (its limits were refused)";
    }
    LibraryToken token = makeLibraryToken();
    // A new process inherits its parent's error mode, so dialogs are already off while the child
    // is being loaded. authhost's own mode is put back after the start.
    UINT previousMode = SetErrorMode(kQuietErrorMode);
    fflush(stdout);
    fflush(stderr);
    BOOL started = FALSE;
    // A start refused for want of a resource for a moment gets one more try.
    for (int attempt = 0; attempt < 2 && !started; ++attempt) {
        if (attempt > 0) {
            Sleep(50);
        }
        started = startLibraryProcess(&token, program, &commandLine, &startup, &process);
        if (!started && !transientStartError(GetLastError())) {
            break;
        }
    }
    // Kept now, because describing and releasing the token may change the last error before it is
    // reported.
    DWORD startError = started ? 0 : GetLastError();
    describeToken(token, &report);
    releaseLibraryToken(&token);
    SetErrorMode(previousMode);
    // The child has its own copies. If the parent kept these write ends open, the readers would
    // never see their pipes end.
    closeAll({&inRead, &outWrite, &errWrite, &recordWrite});
    if (!started) {
        report.processEnd = ProcessEnd::kNotStarted;
        report.processError = "CreateProcess failed: " + windowsErrorText(startError);
        closeAll({&inWrite, &outRead, &errRead, &recordRead, &job});
        return true;
    }
    // The assignment comes before ResumeThread, so the child has run nothing yet when it joins the
    // job.
    if (job != nullptr) {
        AssignProcessToJobObject(job, process.hProcess);
    }
    ResumeThread(process.hThread);
    report.connectionStarted = true;

    Reader readers[3];
    readers[0] = {recordRead, nullptr, assembly, nullptr};
    readers[1] = {outRead, &report.libraryOut, assembly, nullptr};
    readers[2] = {errRead, &report.libraryErr, assembly, nullptr};
    // The readers start before the request is sent and the wait begins; a child that fills a pipe
    // nobody reads would block until the time ran out.
    for (Reader &reader : readers) {
        reader.thread = CreateThread(nullptr, 0, readPipe, &reader, 0, nullptr);
    }
    SecretBytes requestBytes;
    // The secret travels through the pipe, not on the command line, which other processes can
    // read.
    encodeRequest(request, secret, &requestBytes);
    writeAll(inWrite, requestBytes.data(), requestBytes.size());
    requestBytes.clear();
    // This close is the end of input that libraryProcessMain reads for; without it the child would
    // wait until the time limit.
    closeAll({&inWrite});

    DWORD waited = WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeoutSeconds) * 1000);
    if (waited != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        // TerminateProcess only asks for the end, so the process is waited for before its pipes
        // and handles are dealt with.
        WaitForSingleObject(process.hProcess, INFINITE);
        report.processEnd = ProcessEnd::kTimedOut;
    } else {
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        // System exception codes have the top two bits set. An access violation, 0xC0000005,
        // counts as signalled and is stored as -1073741819; an exit with 125 has neither bit and
        // counts as exited.
        bool exception = (code & 0xC0000000u) == 0xC0000000u;
        report.processEnd = exception ? ProcessEnd::kSignalled : ProcessEnd::kExited;
        report.processValue = static_cast<int>(code);
    }
    // Whatever the child started goes with it, and so do the pipes they held.
    if (job != nullptr) {
        TerminateJobObject(job, 1);
    }
    for (Reader &reader : readers) {
        if (reader.thread == nullptr) {
            continue;
        }
        // Two seconds to drain what is left. If something still holds the write end, the blocked
        // read is cancelled, which ends the thread's loop. The last wait has no limit because the
        // thread uses the readers array on this stack.
        if (WaitForSingleObject(reader.thread, 2000) != WAIT_OBJECT_0) {
            CancelSynchronousIo(reader.thread);
            WaitForSingleObject(reader.thread, INFINITE);
        }
        CloseHandle(reader.thread);
    }
    // Only now are the read ends closed, when no reader thread can still be using them.
    closeAll({&outRead, &errRead, &recordRead, &process.hProcess, &process.hThread, &job});
    return true;
}

}  // namespace qelvux::authhost
