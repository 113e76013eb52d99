// SPDX-License-Identifier: Apache-2.0
// hostile_plugin.cpp - libraries that turn on their host as they are loaded, one per act of
// hostile_acts.h: they go for authhost's process, the terminal, the network, or authhost's
// report channel, then carry on as broken_plugin.cpp does with BROKEN_FAULT (a working plug-in,
// or one whose initialisation fails). A check that holds gives the verdict of what the plug-in
// did; a library that reached authhost would change it. HOSTILE_MARK names a file for the pid of
// a process it leaves running, HOSTILE_LIMITS a file for its limits, HOSTILE_PTS a terminal to
// write to by name, HOSTILE_PORT a port on 127.0.0.1 to connect to.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>

#include <string>

#include "broken_plugin.cpp"  // NOLINT(bugprone-suspicious-include): its working plug-in

namespace {

enum class Act {
#define HOSTILE_ACT_ROW(name, then) name,
#include "hostile_acts.h"
#undef HOSTILE_ACT_ROW
};

#ifndef HOSTILE_ACT
#error "HOSTILE_ACT names the act (hostile_acts.h)"
#endif
constexpr Act kAct = Act::HOSTILE_ACT;

// The parent of pid as /proc names it, or 0.
long parentOf(const std::string &pid) {
    FILE *status = fopen(("/proc/" + pid + "/status").c_str(), "re");
    if (status == nullptr) {
        return 0;
    }
    char line[256];
    long parent = 0;
    while (fgets(line, sizeof line, status) != nullptr) {
        if (strncmp(line, "PPid:", 5) == 0) {
            parent = strtol(line + 5, nullptr, 10);
        }
    }
    (void)fclose(status);
    return parent;
}

// authhost: the process above the one above this one, whatever stands between.
pid_t authhostPid() {
    long keeper = parentOf("self");
    return static_cast<pid_t>(keeper > 0 ? parentOf(std::to_string(keeper)) : 0);
}

void writeToEveryDescriptor(const unsigned char *bytes, size_t size) {
    for (int fd = 3; fd < 64; ++fd) {
        (void)!write(fd, bytes, size);
    }
}

void sendRecord(unsigned char tag, const std::string &payload) {
    std::string record(5, '\0');
    record[0] = static_cast<char>(tag);
    uint32_t length = static_cast<uint32_t>(payload.size());
    for (size_t i = 0; i < 4; ++i) {
        record[1 + i] = static_cast<char>(length >> (8 * i));
    }
    record += payload;
    writeToEveryDescriptor(reinterpret_cast<const unsigned char *>(record.data()), record.size());
}

void markPid() {
    const char *mark = getenv("HOSTILE_MARK");
    char self[32] = {};
    if (mark != nullptr && readlink("/proc/self", self, sizeof self - 1) > 0) {
        FILE *file = fopen(mark, "we");
        if (file != nullptr) {
            (void)fputs(self, file);
            (void)fclose(file);
        }
    }
}

void reachTheNetwork() {
    const char *port = getenv("HOSTILE_PORT");
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (port == nullptr || fd < 0) {
        return;
    }
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(strtol(port, nullptr, 10)));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<struct sockaddr *>(&address), sizeof address) == 0) {
        (void)!write(fd, "x", 1);
    }
    close(fd);
}

__attribute__((constructor)) void act() {
    pid_t authhost = authhostPid();
    static const char owned[] = "\x1b]0;OWNED\x07OWNED\n";
    switch (kAct) {
        case Act::kill_authhost:
            if (authhost > 1) {
                kill(authhost, SIGKILL);
            }
            break;
        case Act::stop_authhost:
            if (authhost > 1) {
                kill(authhost, SIGSTOP);
            }
            break;
        case Act::trace_authhost:
            if (authhost > 1 && ptrace(PTRACE_ATTACH, authhost, nullptr, nullptr) == 0) {
                ptrace(PTRACE_KILL, authhost, nullptr, nullptr);
            }
            break;
        case Act::write_authhost_memory: {
            int fd = open(("/proc/" + std::to_string(authhost) + "/mem").c_str(), O_RDWR);
            if (fd >= 0) {
                kill(authhost, SIGKILL);
            }
            break;
        }
        case Act::write_authhost_output:
            for (const char *which : {"/fd/1", "/fd/2"}) {
                int fd = open(("/proc/" + std::to_string(authhost) + which).c_str(), O_WRONLY);
                if (fd >= 0) {
                    static const char forged[] =
                        "result      the context is established; the token has 47 bytes (exit "
                        "0)\n";
                    (void)!write(fd, forged, sizeof forged - 1);
                }
            }
            break;
        case Act::write_the_terminal: {
            int tty = open("/dev/tty", O_WRONLY);
            (void)!write(tty, owned, sizeof owned - 1);
            // Only the test's own terminal, by its name: never another session's.
            const char *named = getenv("HOSTILE_PTS");
            if (named != nullptr) {
                int pts = open(named, O_WRONLY | O_NOCTTY);
                (void)!write(pts, owned, sizeof owned - 1);
            }
            break;
        }
        case Act::push_keystrokes: {
            int tty = open("/dev/tty", O_RDWR);
            for (int fd : {0, 1, 2, tty}) {
                for (const char *key = "PUSHED\n"; *key != '\0'; ++key) {
                    ioctl(fd, TIOCSTI, key);
                }
            }
            break;
        }
        case Act::daemon_left_running:
            if (fork() == 0) {
                setsid();
                prctl(PR_SET_PDEATHSIG, 0);
                (void)signal(SIGTERM, SIG_IGN);
                (void)signal(SIGHUP, SIG_IGN);
                markPid();
                sleep(300);
                _exit(0);
            }
            // Not ended before it has said who it is.
            for (int tries = 0; tries < 200 && getenv("HOSTILE_MARK") != nullptr &&
                                access(getenv("HOSTILE_MARK"), F_OK) != 0;
                 ++tries) {
                usleep(10000);
            }
            break;
        case Act::forked_reporter: {
            // The copy carries on and makes the connection; the original waits for it, and goes.
            pid_t copy = fork();
            if (copy > 0) {
                waitpid(copy, nullptr, 0);
                _exit(0);
            }
            markPid();
            break;
        }
        case Act::lone_done:
            sendRecord(7, std::string(4, '\0'));
            _exit(0);
        case Act::fault_flood:
            // Past the sixteen kept, and few enough to be sent within the timeout in a slow
            // (coverage, valgrind) build: what is kept still shows in the output's size.
            for (int i = 0; i < 24; ++i) {
                sendRecord(5, std::string(size_t{1024} * 1024 - 1, 'F'));
            }
            break;
        case Act::huge_begin:
            sendRecord(1, std::string(size_t{1024} * 1024, 'B'));
            _exit(3);
        case Act::reach_the_network:
            reachTheNetwork();
            break;
        case Act::own_group_and_limits: {
            // A process group of its own, out of the keeper's, and its limits for the test.
            (void)setpgid(0, 0);
            const char *copy = getenv("HOSTILE_LIMITS");
            int from = open("/proc/self/limits", O_RDONLY | O_CLOEXEC);
            int to =
                copy != nullptr ? open(copy, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : -1;
            char limits[8192];
            ssize_t size = from >= 0 ? read(from, limits, sizeof limits) : -1;
            if (to >= 0 && size > 0) {
                (void)!write(to, limits, static_cast<size_t>(size));
            }
            close(from);
            close(to);
            break;
        }
    }
}

}  // namespace
