// platform_posix.cpp - terminal and private files on POSIX systems.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "line_reader.h"
#include "platform.h"

namespace authhost {
namespace {

// Restored by the signal handler too, so an interrupted prompt does not leave echo off.
termios g_savedTerminal;
volatile sig_atomic_t g_terminalChanged = 0;

constexpr int kRestoreSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction g_previousActions[sizeof kRestoreSignals / sizeof kRestoreSignals[0]];

void restoreTerminal() {
    if (g_terminalChanged != 0) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_savedTerminal);
        g_terminalChanged = 0;
    }
}

void restoreAndResignal(int signalNumber) {
    restoreTerminal();
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

void installRestoreHandlers() {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = restoreAndResignal;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < sizeof kRestoreSignals / sizeof kRestoreSignals[0]; ++i) {
        sigaction(kRestoreSignals[i], &action, &g_previousActions[i]);
    }
}

void removeRestoreHandlers() {
    for (size_t i = 0; i < sizeof kRestoreSignals / sizeof kRestoreSignals[0]; ++i) {
        sigaction(kRestoreSignals[i], &g_previousActions[i], nullptr);
    }
}

}  // namespace

bool standardInputIsTerminal() {
    return isatty(STDIN_FILENO) == 1;
}

void prepareStandardInput() {
    setvbuf(stdin, nullptr, _IONBF, 0);
}

namespace {

ByteRead readTerminalByte(char *c, std::string *error) {
    for (;;) {
        ssize_t count = read(STDIN_FILENO, c, 1);
        if (count > 0) {
            return ByteRead::kByte;
        }
        if (count == 0) {
            return ByteRead::kEnd;
        }
        if (errno != EINTR) {
            *error = std::string("cannot read from the terminal: ") + strerror(errno);
            return ByteRead::kError;
        }
    }
}

}  // namespace

bool readHiddenLine(const char *prompt, SecretBytes *line, std::string *error) {
    installRestoreHandlers();
    if (tcgetattr(STDIN_FILENO, &g_savedTerminal) == 0) {
        termios quiet = g_savedTerminal;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;  // the Enter key still moves the cursor to a new line
        g_terminalChanged = 1;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    // Echo is off before the prompt shows: nothing typed after it can appear.
    fputs(prompt, stderr);
    fflush(stderr);
    bool ok = readSecretLine(readTerminalByte, line, error);
    restoreTerminal();
    removeRestoreHandlers();
    if (!ok) {
        fputc('\n', stderr);
    }
    return ok;
}

bool writePrivateFile(const std::string &path, const unsigned char *data, size_t size,
                      std::string *error) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        *error = path + ": " + strerror(errno);
        return false;
    }
    // An existing file keeps its mode through O_TRUNC; the token holds a secret.
    fchmod(fd, S_IRUSR | S_IWUSR);
    size_t written = 0;
    while (written < size) {
        ssize_t count = write(fd, data + written, size - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            *error = path + ": " + strerror(errno);
            close(fd);
            return false;
        }
        written += static_cast<size_t>(count);
    }
    if (close(fd) != 0) {
        *error = path + ": " + strerror(errno);
        return false;
    }
    return true;
}

}  // namespace authhost
