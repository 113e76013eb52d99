// SPDX-License-Identifier: Apache-2.0
// credential_input.cpp - reading secrets without leaving copies behind: unbuffered streams, one
// wiped chunk, and SecretBytes that wipe themselves.
#include "run/credential_input.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "output/text_quote.h"
#include "platform/platform.h"
#include "run/private_file.h"

namespace qelvux::authhost {
namespace {

// Each problem's words, in PromptProblem's order, and whether the device's name ends them.
constexpr struct {
    const char *text;
    bool device;
} kPromptProblemTexts[] = {
    {"cannot read from the ", true},
    {"cannot open the ", true},
    {"cannot turn off echo on the ", true},
    {"no input: the prompt got end of input", false},
    {"the typed text is not valid Unicode", false},
};

bool readStream(FILE *stream, const std::string &name, SecretBytes *out, std::string *error) {
    unsigned char chunk[4096];
    bool ok = true;
    for (;;) {
        size_t count = fread(chunk, 1, sizeof chunk, stream);
        if (out->size() + count > kMaxInputBytes) {
            *error = name + ": longer than 1 MiB (" + std::to_string(kMaxInputBytes) +
                     " bytes); no credential or token is that long";
            ok = false;
            break;
        }
        out->append(chunk, count);
        if (count < sizeof chunk) {
            if (ferror(stream) != 0) {
                *error = name + ": " + strerror(errno);
                ok = false;
            }
            break;
        }
    }
    wipeMemory(chunk, sizeof chunk);
    if (!ok) {
        out->clear();
    }
    return ok;
}

// A token file must be a regular file; a credential may come from a device or a pipe.
bool readFileOrStandardInput(const std::string &path, bool regularOnly, SecretBytes *out,
                             std::string *error) {
    if (path == "-") {
        if (!prepareStandardInput()) {
            *error = "standard input: cannot be read unbuffered";
            return false;
        }
        return readStream(stdin, "standard input", out, error);
    }
    std::string name = printableOrQuoted(path);
    PathFailure failure;
    FILE *file = regularOnly ? openRegularFile(path, &failure) : openFile(path, "rb");
    if (file == nullptr) {
        *error = regularOnly ? describePathFailure(path, failure) : name + ": " + strerror(errno);
        return false;
    }
    // A stdio buffer would keep a copy of the secret that nothing wipes.
    if (setvbuf(file, nullptr, _IONBF, 0) != 0) {
        *error = name + ": cannot be read unbuffered";
        (void)fclose(file);
        return false;
    }
    bool ok = readStream(file, name, out, error);
    // Read only: a failing close loses nothing.
    (void)fclose(file);
    return ok;
}

bool readAtPrompt(const std::string &prompt, SecretBytes *secret, std::string *error) {
    PromptFailure failure;
    if (readHiddenLine(prompt, secret, &failure)) {
        return true;
    }
    *error = describePromptFailure(failure, kPromptDevice);
    return false;
}

void dropFinalLineEnd(SecretBytes *bytes) {
    if (!bytes->empty() && (*bytes)[bytes->size() - 1] == '\n') {
        bytes->truncate(bytes->size() - 1);
        if (!bytes->empty() && (*bytes)[bytes->size() - 1] == '\r') {
            bytes->truncate(bytes->size() - 1);
        }
    }
}

}  // namespace

std::string describePromptFailure(const PromptFailure &failure, const char *device) {
    const auto &words = kPromptProblemTexts[static_cast<size_t>(failure.problem)];
    return std::string(words.text) + (words.device ? device : "") +
           (failure.system.empty() ? "" : ": " + failure.system);
}

bool readPassword(const std::string &user, const std::string &file, SecretBytes *password,
                  std::string *error) {
    std::string prompt = "Password for " + printableOrQuoted(user) + ": ";
    return readCredentialFile(file.empty() ? "-" : file, prompt.c_str(), password, error);
}

bool readCredentialFile(const std::string &path, const char *prompt, SecretBytes *secret,
                        std::string *error) {
    if (path == "-" && standardInputIsTerminal()) {
        return readAtPrompt(prompt, secret, error);
    }
    if (!readFileOrStandardInput(path, false, secret, error)) {
        return false;
    }
    dropFinalLineEnd(secret);
    return true;
}

bool readTokenFile(const std::string &path, SecretBytes *token, std::string *error) {
    return readFileOrStandardInput(path, true, token, error);
}

}  // namespace qelvux::authhost
