// SPDX-License-Identifier: Apache-2.0
// process_runner.h - runs a program as a child process and collects what it printed and how it
// ended. The one place the authhost tests touch the process API; one file per platform.
#ifndef AUTHHOST_TESTS_PROCESS_RUNNER_H
#define AUTHHOST_TESTS_PROCESS_RUNNER_H

#include <string>
#include <vector>

namespace qelvux::test::process_runner {

struct Result {
    // The exit status; -1 when the child did not exit normally (a signal, a crash, the guard).
    int exitCode = -1;
    std::string out;
    std::string err;
    std::string failure;  // why exitCode is -1: "killed by signal 11", "still running after 60 s"
};

// Runs program with args, standard input fed from input and then closed.
Result run(const std::string &program, const std::vector<std::string> &args,
           const std::string &input);

// One exchange with a program on a terminal: once the terminal shows awaited (after what the
// steps before matched), keys are typed.
struct TerminalStep {
    std::string awaited;
    std::string keys;     // "\r" is Enter, "\x03" Ctrl-C, "\x1a" Ctrl-Z
    bool hangUp = false;  // then the terminal goes, as when its window is closed
};

// Runs program on a new pseudo-terminal (standard input, output and error all on it), plays the
// steps in order and collects everything the terminal showed in out. A step whose text does not
// show within a few seconds ends the run, named in failure.
Result runOnTerminal(const std::string &program, const std::vector<std::string> &args,
                     const std::vector<TerminalStep> &steps);

}  // namespace qelvux::test::process_runner

#endif  // AUTHHOST_TESTS_PROCESS_RUNNER_H
