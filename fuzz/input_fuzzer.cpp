// SPDX-License-Identifier: Apache-2.0
// input_fuzzer.cpp - the libFuzzer target for what authhost takes from the command line and
// from files: the option parser and the readers of the password, access token or API key, and
// token files. Each input is both: split at its NUL bytes, the arguments; whole, the contents of
// the file named to the readers and the bytes typed at the prompt.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli/option_table.h"
#include "fuzz_check.h"
#include "platform/line_reader.h"
#include "run/credential_input.h"

namespace {

using namespace qelvux::authhost;

// Built from pointer and size, so NUL bytes inside a secret take part in the comparison.
std::string text(const SecretBytes &bytes) {
    return std::string(bytes.chars(), bytes.size());
}

// Compares field by field. A new option has to be added both here and in commandLine, or the round
// trip in checkOptions will not cover it.
bool sameOptions(const Options &a, const Options &b) {
    return a.command == b.command && a.hasPluginPath == b.hasPluginPath &&
           a.pluginPath == b.pluginPath && a.credential == b.credential && a.user == b.user &&
           a.hasPasswordFile == b.hasPasswordFile && a.passwordFile == b.passwordFile &&
           a.credentialFile == b.credentialFile && a.hasTarget == b.hasTarget &&
           a.target == b.target && a.mutual == b.mutual &&
           a.allowEmptySecret == b.allowEmptySecret && a.revealSecret == b.revealSecret &&
           a.json == b.json && a.quiet == b.quiet && a.hasOutPath == b.hasOutPath &&
           a.outPath == b.outPath && a.decodeFile == b.decodeFile &&
           a.timeoutSeconds == b.timeoutSeconds && a.inProcess == b.inProcess;
}

// A command line that says what options says, each value inline ("--name=VALUE") or as the
// next argument.
std::vector<std::string> commandLine(const Options &options, bool inline_) {
    // The list starts directly with the first option, without a program name. For options that are
    // all at their defaults it stays empty.
    std::vector<std::string> arguments;
    auto value = [&](const char *name, const std::string &v) {
        // For user bob this gives the one argument "--user=bob", or the two arguments "--user" and
        // "bob". An empty value is still written, as "--user=" or as an empty argument.
        if (inline_) {
            arguments.push_back(std::string(name) + "=" + v);
        } else {
            arguments.push_back(name);
            arguments.push_back(v);
        }
    };
    auto flag = [&](const char *name, bool on) {
        if (on) {
            arguments.push_back(name);
        }
    };
    // The has flags, not the values, decide what is written, so a path given as empty is told
    // apart from one not given.
    if (options.hasPluginPath) {
        value("--plugin", options.pluginPath);
    }
    // The demo source is written as no option at all, so the parser has to arrive at it when no
    // source is named.
    switch (options.credential) {
        case CredentialSource::kDemo:
            break;
        case CredentialSource::kUserPassword:
            value("--user", options.user);
            break;
        case CredentialSource::kAccessTokenFile:
            value("--access-token-file", options.credentialFile);
            break;
        case CredentialSource::kApiKeyFile:
            value("--api-key-file", options.credentialFile);
            break;
    }
    if (options.hasPasswordFile) {
        value("--password-file", options.passwordFile);
    }
    if (options.hasTarget) {
        value("--target", options.target);
    }
    if (options.hasOutPath) {
        value("--out", options.outPath);
    }
    // A default timeout is left out, so one that was spelled out must read back equal to one never
    // given.
    if (options.timeoutSeconds != kDefaultTimeoutSeconds) {
        value("--timeout", std::to_string(options.timeoutSeconds));
    }
    flag("--mutual", options.mutual);
    flag("--allow-empty-secret", options.allowEmptySecret);
    flag("--reveal-secret", options.revealSecret);
    flag("--json", options.json);
    flag("--quiet", options.quiet);
    flag("--in-process", options.inProcess);
    flag("--help", options.command == Command::kHelp);
    flag("--version", options.command == Command::kVersion);
    // The "--" ends the options, so a file named "--json" is still taken as a file. This has to
    // come last, since an option after it would no longer be read as one.
    if (options.command == Command::kDecode) {
        arguments.insert(arguments.end(), {"--", "decode", options.decodeFile});
    }
    return arguments;
}

void checkOptions(const uint8_t *data, size_t size) {
    // Starts with one empty argument, so empty input means one empty argument rather than none.
    // The bytes of "--user", NUL, "bob" give two arguments; "--user" and a final NUL give "--user"
    // and an empty one.
    std::vector<std::string> arguments(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.emplace_back();
        } else {
            arguments.back().push_back(static_cast<char>(data[i]));
        }
    }
    ParsedOptions parsed = parseOptions(arguments);
    FUZZ_CHECK(parsed.ok == parsed.error.empty(), "a refused command line says why");
    if (!parsed.ok) {
        return;
    }
    const Options &options = parsed.options;
    FUZZ_CHECK(options.timeoutSeconds >= 1 && options.timeoutSeconds <= kMaxTimeoutSeconds,
               "the timeout is within its bounds");
    FUZZ_CHECK(!options.quiet || !options.json, "--quiet and --json never come together");
    // Asked only of a run: with another command the parser may accept a password file without a
    // user.
    FUZZ_CHECK(options.command != Command::kRun || !options.hasPasswordFile ||
                   options.credential == CredentialSource::kUserPassword,
               "a password file goes with a user");
    // Both spellings must be accepted and give the same options, whichever one the input used.
    for (bool inline_ : {true, false}) {
        ParsedOptions again = parseOptions(commandLine(options, inline_));
        FUZZ_CHECK(again.ok && sameOptions(again.options, options),
                   "the options, written out as a command line, read back the same");
    }
}

// The prompt's line reader, its bytes coming from the input.
struct Typed {
    const uint8_t *data = nullptr;
    size_t size = 0;
    size_t at = 0;
};
// The reader's callback has no parameter for state of its own, so the position in the input is
// kept in a global.
Typed g_typed;

// Reports a byte or the end, never a failure, so kEnd is the only way the input can cut a line
// short.
ByteRead typedByte(char *c, PromptFailure *) {
    if (g_typed.at == g_typed.size) {
        return ByteRead::kEnd;
    }
    *c = static_cast<char>(g_typed.data[g_typed.at++]);
    return ByteRead::kByte;
}

void checkPrompt(const uint8_t *data, size_t size) {
    // Must come before the read: otherwise typedByte would go on from the previous input's pointer
    // and position.
    g_typed = Typed{data, size, 0};
    SecretBytes line;
    PromptFailure failure;
    bool ok = readSecretLine(typedByte, &line, &failure);
    // A lone line feed counts as a line, an empty one; only zero bytes are refused.
    FUZZ_CHECK(ok == (size > 0), "a line is read unless the input ends before any byte");
    if (!ok) {
        FUZZ_CHECK(line.empty() && failure.problem == PromptProblem::kNoInput,
                   "no line, and the reason");
        return;
    }
    std::string all(reinterpret_cast<const char *>(data), size);
    // Without a line feed find returns npos, and substr then takes everything.
    std::string expected = all.substr(0, all.find('\n'));
    // Only one CR goes: "ab\r\r\n" leaves "ab\r". It is also dropped when the input ends without a
    // line feed, so "ab\r" gives "ab".
    if (!expected.empty() && expected.back() == '\r') {
        expected.pop_back();
    }
    FUZZ_CHECK(text(line) == expected, "the line is the bytes before its end, less one CR");
    // For "ab\ncd" the position must be 3, with "cd" still unread.
    FUZZ_CHECK(g_typed.at == (all.find('\n') == std::string::npos ? size : all.find('\n') + 1),
               "the reader stops right after the line feed");
}

// Empty until the first input creates the file; later inputs reuse the same one.
std::string g_file;

// Registered with atexit after g_file was constructed, so it runs before the string is destroyed.
void removeFile() {
    (void)unlink(g_file.c_str());
}

bool writeInput(const uint8_t *data, size_t size) {
    if (g_file.empty()) {
        const char *folder = getenv("TMPDIR");
        std::string pattern =
            std::string(folder != nullptr ? folder : "/tmp") + "/input_fuzzer-XXXXXX";
        // mkstemp replaces the X's in place, so pattern must be writable and holds the real name
        // afterwards. The descriptor is closed because fopen reopens the file by name.
        int fd = mkstemp(pattern.data());
        FUZZ_CHECK(fd >= 0, "a file for the credential readers can be made");
        close(fd);
        g_file = pattern;
        (void)atexit(removeFile);
    }
    // "wb" truncates, so a short input leaves nothing of a longer one before it.
    FILE *file = fopen(g_file.c_str(), "wb");
    FUZZ_CHECK(file != nullptr, "the credential file can be written");
    bool ok = fwrite(data, 1, size, file) == size;
    // fclose comes first so that it runs even after a short write. Its result counts because
    // buffered bytes may reach the file only then.
    return fclose(file) == 0 && ok;
}

void checkFiles(const uint8_t *data, size_t size) {
    FUZZ_CHECK(writeInput(data, size), "the credential file is written");
    std::string all(reinterpret_cast<const char *>(data), size);
    std::string secret = all;
    // Unlike at the prompt, a CR goes only together with a final line feed, and inner line feeds
    // stay: "a\nb\r\n" gives "a\nb", while "a\r" is unchanged.
    if (!secret.empty() && secret.back() == '\n') {
        secret.pop_back();
        if (!secret.empty() && secret.back() == '\r') {
            secret.pop_back();
        }
    }
    SecretBytes read;
    std::string error;
    // Success is demanded for every input, so inputs have to stay under the reader's size limit.
    FUZZ_CHECK(readCredentialFile(g_file, "Key: ", &read, &error) && error.empty(),
               "a credential file under the limit is read");
    FUZZ_CHECK(text(read) == secret, "a credential is the file's bytes less one final line end");
    SecretBytes password;
    FUZZ_CHECK(readPassword("alice", g_file, &password, &error) && text(password) == secret,
               "a password file is read as a credential file is");
    // Compared with all, not secret: a line end at the end of a token file is part of the token.
    SecretBytes token;
    FUZZ_CHECK(readTokenFile(g_file, &token, &error) && text(token) == all,
               "a token file is read byte for byte");
}

}  // namespace

// Each check gets the same bytes on its own; a broken one aborts inside FUZZ_CHECK, so returning
// means all three held.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    checkOptions(data, size);
    checkPrompt(data, size);
    checkFiles(data, size);
    return 0;
}
