// SPDX-License-Identifier: Apache-2.0
// platform_posix.cpp - terminal, private files and signal names on POSIX systems.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/end_signals.h"
#include "platform/line_reader.h"
#include "platform/platform.h"

namespace qelvux::authhost {

bool commandLineArguments(int argc, char **argv, std::vector<std::string> *arguments,
                          std::string *) {
    // The bytes as the shell passed them: a UTF-8 locale gives UTF-8.
    arguments->assign(argv, argv + argc);
    return true;
}

bool standardInputIsTerminal() {
    return isatty(STDIN_FILENO) == 1;
}

bool standardOutputIsTerminal() {
    return isatty(STDOUT_FILENO) == 1;
}

bool prepareStandardInput() {
    return setvbuf(stdin, nullptr, _IONBF, 0) == 0;
}

bool prepareStandardOutputForBytes() {
    return true;
}

bool standardInputHasUnreadData() {
    struct stat info;
    if (fstat(STDIN_FILENO, &info) != 0) {
        return false;
    }
    if (S_ISREG(info.st_mode)) {
        off_t at = lseek(STDIN_FILENO, 0, SEEK_CUR);
        return at >= 0 && info.st_size > at;
    }
    if (!S_ISFIFO(info.st_mode) && !S_ISSOCK(info.st_mode)) {
        return false;  // a terminal, /dev/null
    }
    // An empty pipe whose writer has gone reports a hang-up alone. A writer still open may not
    // have had its turn yet (`printf ... | authhost` runs both at once): it gets a moment.
    pollfd fd = {STDIN_FILENO, POLLIN, 0};
    return poll(&fd, 1, kUnreadInputWaitMilliseconds) == 1 && (fd.revents & POLLIN) != 0;
}

namespace {

// The prompt's state, shared with the signal handlers.
int g_terminal = -1;
termios g_savedTerminal;
termios g_quietTerminal;
volatile sig_atomic_t g_terminalChanged = 0;
char g_prompt[512];
size_t g_promptLength = 0;
// Until the prompt is first shown (echo is off by then), a stop does not show it: a background
// start is stopped in the tcsetattr before it, which is made again once continued.
volatile sig_atomic_t g_promptShown = 0;

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr size_t kEndCount = sizeof kEndSignals / sizeof kEndSignals[0];
constexpr size_t kStopCount = sizeof kStopSignals / sizeof kStopSignals[0];
struct sigaction g_previousActions[kEndCount + kStopCount];

void writeTerminal(const char *text, size_t size) {
    while (size > 0) {
        ssize_t count = write(g_terminal, text, size);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return;
        }
        text += count;
        size -= static_cast<size_t>(count);
    }
}

// Started in the background, authhost is stopped by SIGTTOU in the call and continued by fg;
// the call then returns EINTR (its handler has no SA_RESTART) and is made again, now in the
// foreground.
int setTerminal(const termios *settings) {
    int result;
    do {
        result = tcsetattr(g_terminal, TCSAFLUSH, settings);
    } while (result != 0 && errno == EINTR);
    return result;
}

void restoreTerminal() {
    if (g_terminalChanged != 0) {
        setTerminal(&g_savedTerminal);
        g_terminalChanged = 0;
    }
}

void onEndSignal(int signalNumber) {
    int savedErrno = errno;
    restoreTerminal();
    // The shell's prompt then starts on a line of its own.
    writeTerminal("\n", 1);
    // Without the default action back, raise would only run this handler again; either way the
    // program ends as the signal would have ended it.
    if (signal(signalNumber, SIG_DFL) == SIG_ERR || raise(signalNumber) != 0) {
        _exit(128 + signalNumber);
    }
    // Where the signal is delivered only once the handler returns (as under a sanitizer), the
    // interrupted call must still see its own errno.
    errno = savedErrno;
}

void setHandler(int signalNumber, void (*handler)(int), struct sigaction *previous) {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, previous);
}

// Stops as the signal asks, with the terminal as the shell expects it meanwhile; once continued
// (fg), echo goes off again and the prompt is shown again, since the shell has changed the
// terminal in between.
void onStopSignal(int signalNumber) {
    int savedErrno = errno;
    bool changed = g_terminalChanged != 0;
    restoreTerminal();
    writeTerminal("\n", 1);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, signalNumber);
    // Without the default action back, raise would only run this handler again. The process
    // stops inside raise and comes back here on SIGCONT; should any of it fail, the prompt simply
    // carries on.
    if (signal(signalNumber, SIG_DFL) != SIG_ERR && sigprocmask(SIG_UNBLOCK, &stop, nullptr) == 0) {
        static_cast<void>(raise(signalNumber));
    }
    setHandler(signalNumber, onStopSignal, nullptr);
    if (changed && setTerminal(&g_quietTerminal) == 0) {
        g_terminalChanged = 1;
    }
    if (g_promptShown != 0) {
        writeTerminal(g_prompt, g_promptLength);
    }
    errno = savedErrno;
}

void installHandlers() {
    for (size_t i = 0; i < kEndCount; ++i) {
        setHandler(kEndSignals[i], onEndSignal, &g_previousActions[i]);
        // A hang-up ignored on purpose (nohup) stays ignored: the prompt then ends on the read
        // error or end of input a hung-up terminal gives.
        if (kEndSignals[i] == SIGHUP && g_previousActions[i].sa_handler == SIG_IGN) {
            sigaction(kEndSignals[i], &g_previousActions[i], nullptr);
        }
    }
    for (size_t i = 0; i < kStopCount; ++i) {
        setHandler(kStopSignals[i], onStopSignal, &g_previousActions[kEndCount + i]);
    }
}

void removeHandlers() {
    for (size_t i = 0; i < kEndCount; ++i) {
        sigaction(kEndSignals[i], &g_previousActions[i], nullptr);
    }
    for (size_t i = 0; i < kStopCount; ++i) {
        sigaction(kStopSignals[i], &g_previousActions[kEndCount + i], nullptr);
    }
}

ByteRead readTerminalByte(char *c, PromptFailure *failure) {
    for (;;) {
        ssize_t count = read(g_terminal, c, 1);
        if (count > 0) {
            return ByteRead::kByte;
        }
        if (count == 0) {
            return ByteRead::kEnd;
        }
        if (errno != EINTR) {
            *failure = {PromptProblem::kReadFailed, strerror(errno)};
            return ByteRead::kError;
        }
    }
}

}  // namespace

const char kPromptDevice[] = "terminal";

bool readHiddenLine(const std::string &prompt, SecretBytes *line, PromptFailure *failure) {
    // The terminal itself, as password prompts use it: standard error may go to a file.
    int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    g_terminal = terminal >= 0 ? terminal : STDIN_FILENO;
    g_promptLength = prompt.size() < sizeof g_prompt ? prompt.size() : sizeof g_prompt;
    memcpy(g_prompt, prompt.data(), g_promptLength);
    installHandlers();
    bool ok = true;
    if (tcgetattr(g_terminal, &g_savedTerminal) == 0) {
        g_quietTerminal = g_savedTerminal;
        g_quietTerminal.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        g_quietTerminal.c_lflag |= ECHONL;  // the Enter key still moves the cursor to a new line
        g_terminalChanged = 1;
        // With echo still on, the password would show as it is typed.
        if (setTerminal(&g_quietTerminal) != 0) {
            *failure = {PromptProblem::kEchoStaysOn, strerror(errno)};
            g_terminalChanged = 0;
            ok = false;
        }
    }
    if (ok) {
        // Echo is off before the prompt shows: nothing typed after it can appear. A stop from
        // here on shows the prompt again, even one that comes while it is written.
        g_promptShown = 1;
        writeTerminal(g_prompt, g_promptLength);
        ok = readSecretLine(readTerminalByte, line, failure);
        restoreTerminal();
        if (!ok) {
            writeTerminal("\n", 1);
        }
    }
    removeHandlers();
    g_promptShown = 0;
    if (terminal >= 0) {
        close(terminal);
    }
    g_terminal = -1;
    return ok;
}

bool privateFileTargetFits(const std::string &path, PathFailure *failure) {
    std::string folder = folderOf(path);
    struct stat folderInfo;
    if (stat(folder.c_str(), &folderInfo) != 0) {
        return failWith(failure, PathProblem::kSystem, strerror(errno));
    }
    if (!S_ISDIR(folderInfo.st_mode)) {
        return failWith(failure, PathProblem::kNotAFolder);
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        return failWith(failure, PathProblem::kFolderNotWritable, strerror(errno));
    }
    struct stat info;
    if (lstat(path.c_str(), &info) == 0) {
        if (S_ISLNK(info.st_mode)) {
            return failWith(failure, PathProblem::kSymbolicLink);
        }
        if (!S_ISREG(info.st_mode)) {
            return failWith(failure, PathProblem::kNotRegular);
        }
        // In a sticky folder (/tmp) only the owner of a file, or of the folder, may rename over
        // it; root may anyway.
        uid_t self = geteuid();
        if ((folderInfo.st_mode & S_ISVTX) != 0 && info.st_uid != self &&
            folderInfo.st_uid != self && self != 0) {
            return failWith(failure, PathProblem::kStickyOwner);
        }
    } else if (errno != ENOENT) {
        return failWith(failure, PathProblem::kSystem, strerror(errno));
    }
    return true;
}

std::string folderOf(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return path.substr(0, slash == 0 ? 1 : slash);
}

bool createOwnerOnlyFile(const std::string &folder, NewFile *file, PathFailure *failure) {
    file->path = folder + "/.authhost-token-XXXXXX";
    // mkstemp creates the file anew (O_EXCL) with mode 0600, owned by whoever runs authhost.
    int fd = mkostemp(&file->path[0], O_CLOEXEC);
    if (fd < 0) {
        return failWith(failure, PathProblem::kSystem, strerror(errno));
    }
    file->handle = fd;
    return true;
}

bool writeAndClose(NewFile *file, const unsigned char *data, size_t size, PathFailure *failure) {
    int fd = static_cast<int>(file->handle);
    bool ok = true;
    for (size_t written = 0; ok && written < size;) {
        ssize_t count = write(fd, data + written, size - written);
        if (count >= 0) {
            written += static_cast<size_t>(count);
        } else if (errno != EINTR) {
            ok = failWith(failure, PathProblem::kSystem, strerror(errno));
        }
    }
    if (close(fd) != 0 && ok) {
        ok = failWith(failure, PathProblem::kSystem, strerror(errno));
    }
    return ok;
}

bool replaceFile(const NewFile &file, const std::string &path, PathFailure *failure) {
    // rename replaces a link at path rather than following it.
    if (rename(file.path.c_str(), path.c_str()) != 0) {
        return failWith(failure, PathProblem::kSystem, strerror(errno));
    }
    return true;
}

void removeFile(const std::string &path) {
    unlink(path.c_str());
}

bool makeAndRemoveFile(const std::string &folder, PathFailure *failure) {
    // No end signal between the file's creation and its removal.
    blockEndSignals();
    NewFile file;
    bool made = createOwnerOnlyFile(folder, &file, failure);
    if (made) {
        close(static_cast<int>(file.handle));
        unlink(file.path.c_str());
    }
    unguardTemporaryFile();
    return made;
}

FILE *openFile(const std::string &path, const char *mode) {
    return fopen(path.c_str(), mode);
}

FILE *openRegularFile(const std::string &path, PathFailure *failure) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer; the type is checked on what was
    // opened, so a file swapped in meanwhile is seen too.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        failWith(failure, PathProblem::kSystem, strerror(errno));
        return nullptr;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        failWith(failure, PathProblem::kNotRegular);
        close(fd);
        return nullptr;
    }
    int flags = fcntl(fd, F_GETFL);
    FILE *file =
        flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ? nullptr : fdopen(fd, "rb");
    if (file == nullptr) {
        failWith(failure, PathProblem::kSystem, strerror(errno));
        close(fd);
    }
    return file;
}

bool absoluteFilePath(const std::string &path, std::string *absolute, PathFailure *failure) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) {
        return failWith(failure, PathProblem::kSystem, strerror(errno));
    }
    struct stat info;
    if (stat(resolved, &info) != 0 || !S_ISREG(info.st_mode)) {
        return failWith(failure, PathProblem::kNotRegular);
    }
    *absolute = resolved;
    return true;
}

std::string signalDescription(int value) {
    const char *name = strsignal(value);
    return "signal " + std::to_string(value) +
           (name != nullptr ? std::string(" (") + name + ")" : "");
}

}  // namespace qelvux::authhost
