// SPDX-License-Identifier: Apache-2.0
// help_text.cpp - the usage lines and the manual, laid out the way help2man reads them: a usage
// line first, options as "  -x, --long  text", then sections with a heading each. Each platform
// names its own library and paths.
#include "cli/help_text.h"

#include <algorithm>

#include "cli/option_table.h"
#include "model/input_limits.h"
#include "platform/platform.h"
#include "run/plugin_file.h"

#ifdef _WIN32
#define AUTHHOST_DEPLOYED "C:\\Program Files\\Client\\bin\\QELVUXAUTH64.dll"
#define AUTHHOST_READ_PASSWORD "type password.txt"
#define AUTHHOST_SIGNALS ""
#define AUTHHOST_NO_CORE ""
#else
#define AUTHHOST_DEPLOYED "/opt/client/lib/QELVUXAUTH64.so"
#define AUTHHOST_READ_PASSWORD "printf '%s\\n' \"$DB_PASSWORD\""
#define AUTHHOST_SIGNALS                                                           \
    "  An interrupt (also SIGHUP, 129, and SIGQUIT, 131) while a step runs ends\n" \
    "  the library's process and names the step; authhost then ends by the\n"      \
    "  signal.\n"
#define AUTHHOST_NO_CORE                                                        \
    "  While it holds a secret, authhost makes no core file and no other\n"     \
    "  process may read its memory (except with --in-process, which is for a\n" \
    "  debugger).\n"
#endif

static_assert(qelvux::authhost::kMaxUserIdBytes == qelvux::authhost::kMaxPasswordBytes,
              "one line of the manual gives both");

namespace qelvux::authhost {
namespace {

// One line each: help2man takes them as the synopsis.
#define AUTHHOST_USAGE              \
    "Usage: authhost [OPTION]...\n" \
    "  or:  authhost decode FILE [OPTION]...\n"

constexpr char kIntro[] = AUTHHOST_USAGE
    "Load the QELVUXauth client authentication plug-in, make one connection the\n"
    "way the database client does, and show every step. No database is needed.\n";

constexpr char kAfterOptions[] =
    "\n"
    "Values may also be given as --option=VALUE; -- ends the options.\n"
    "There is no option that takes a password: other users (ps) and the shell\n"
    "history could read it.\n"
    "\n"
    "Steps:\n"
    "  1. kvrsecClientAuthPluginInit with the interface version;\n"
    "  2. a credential handle: GenerateInitialCredential (user ID and password),\n"
    "     GenerateInitialCredAccessToken or GenerateInitialCredApiKey;\n"
    "  3. ProcessServerPrincipalName, when --target is given;\n"
    "  4. gss_init_sec_context, once, or twice with --mutual;\n"
    "  5. the releases: gss_release_buffer, gss_delete_sec_context,\n"
    "     gss_release_name, gss_release_cred;\n"
    "  6. TerminatePlugin, then the library is unloaded.\n"
    "A step that fails ends the connection; what was made is still released.\n"
    "Each step shows its code or major status, error text, minor status, the\n"
    "texts gss_display_status gives, and every line the plug-in logged. The\n"
    "report names the library loaded: its absolute path, size, SHA-256, what\n"
    "its header says it is and its version mark, and every other library that\n"
    "loading it brought in, with its SHA-256.\n"
    "\n"
    "Checking a library:\n"
    "  The library runs in a process of its own that authhost watches, and each\n"
    "  step is shown as that process reports it. The check fails (exit 6) when\n"
    "  the library crashes, ends its process, hangs past --timeout, writes past\n"
    "  the table's fifteen slots, fills in a table version or plug-in kind a host\n"
    "  does not take, exports no sqlzThisIsAKVRLibrary, completes the context\n"
    "  without a token or claims a longer one than the format allows, or calls\n"
    "  the log function outside the host's calls; the step it was in is named.\n"
    "  On Linux that process has a session of its own and no terminal, no\n"
    "  capabilities, no core dumps and limits on CPU time and address space,\n"
    "  and, where the kernel allows them, new user, PID, network and mount\n"
    "  namespaces: it cannot signal, trace or read authhost, nor reach the\n"
    "  network. The report says which parts were in force, and names what was\n"
    "  not isolated. Records count only from the library's own process, and\n"
    "  every process it started is ended with it. On Windows the process runs\n"
    "  alone in a job object without UI access, under a low-integrity token\n"
    "  without privileges, so that it cannot open authhost to end, suspend or\n"
    "  write it or take its handles; where the system does not apply or enforce\n"
    "  the token (Wine), or refuses it, the report says it is not isolated.\n"
    "  The file is opened once: the bytes hashed are the bytes loaded. What the\n"
    "  library writes to standard output or error is shown, quoted, as its own.\n"
    "  Every text that comes from the library, the loader or a file name is\n"
    "  quoted where it holds control characters. On Linux the file is loaded\n"
    "  through /proc/self/fd, so /proc must be mounted.\n"
    "  What authhost's own surroundings do is not the library's fault: closed\n"
    "  standard descriptors, an ignored SIGCHLD, a full disk or a closed pipe on\n"
    "  standard output (exit 4), a stop.\n"
    "  What the check cannot do: a malicious library can still forge what its\n"
    "  own process reports. The check shows behaviour, not origin: whether a\n"
    "  file is the one its maker shipped is for checksums and signatures.\n"
    "\n"
    "'authhost decode FILE' checks a token file (- for standard input) against\n"
    "the token format: at least 19 bytes, format version 1, a known credential\n"
    "kind, 19 + secret length + user-ID length bytes in all, three closing zero\n"
    "bytes. It prints the structure, masked the same way, or the first rule the\n"
    "file breaks.\n"
    "\n"
    "Limits:\n";

constexpr char kRest[] =
    "\n"
    "Exit status:\n"
    "  0    the context was established; decode: the token is well-formed\n"
    "  1    the plug-in refused a step (the step and its texts are shown)\n"
    "  2    usage error: unknown, repeated or conflicting options\n"
    "  3    the plug-in could not be loaded or initialised, or left a slot empty\n"
    "  4    a credential, token or --out file could not be read or written, a\n"
    "       secret was empty, the report could not be written, or memory ran out\n"
    "  5    a token breaks the format (decode, or made by the plug-in)\n"
    "  6    the library failed the check: it crashed, ended its process, hung or\n"
    "       broke the host's contract (the step or the fault is named)\n"
    "  130  interrupted (Ctrl-C, SIGINT)\n"
    "  143  terminated (SIGTERM)\n" AUTHHOST_SIGNALS
    "\n"
    "Examples:\n"
    "  authhost\n"
    "      the demo: a sample credential, every step shown\n"
    "  " AUTHHOST_READ_PASSWORD
    " | authhost --user alice\n"
    "      the password piped in, never on the command line\n"
    "  authhost --user alice --target QELVUXauth --mutual\n"
    "      prompt for the password; name the server; two calls\n"
    "  authhost --access-token-file t.jwt --out t.bin && authhost decode t.bin\n"
    "      keep a token, then look at its structure\n"
    "  authhost --api-key-file - --json < key.txt\n"
    "      script it: the API key on standard input, the result as JSON\n"
    "  authhost -q --plugin " AUTHHOST_DEPLOYED
    "\n"
    "      check a deployed library: does it load and answer, and nothing more?\n"
    "\n"
    "Security:\n"
    "  The secret is never printed unless --reveal-secret is given. authhost\n"
    "  reads secrets without stdio buffering and zeroes its copies before it\n"
    "  frees them, when memory runs out too.\n" AUTHHOST_NO_CORE
    "  The token carries the secret unencrypted: treat an --out file like the\n"
    "  password, and delete it when done.\n";

constexpr char kUnreadInput[] =
    "Standard input that nothing reads is checked at the end for bytes a pipe\n"
    "left there (a password piped in by mistake); an open pipe that shows none\n"
    "within ";

constexpr size_t kTextColumn = 26;  // where an option's text starts
constexpr size_t kTextIndent = 28;  // and its further lines

void appendOptions(std::string *text) {
    for (const OptionRow &row : optionRows()) {
        if (row.heading != nullptr) {
            *text += std::string("\n") + row.heading + ":\n";
        }
        std::string line = row.shortName != nullptr ? std::string("  ") + row.shortName + ", "
                                                    : std::string(6, ' ');
        line += row.name;
        if (row.argument != nullptr) {
            line += std::string(" ") + row.argument;
        }
        line.resize(std::max(line.size() + 2, kTextColumn), ' ');
        for (const char *c = row.help; *c != '\0'; ++c) {
            line += *c == '\n' ? "\n" + std::string(kTextIndent, ' ') : std::string(1, *c);
        }
        *text += line + "\n";
    }
}

}  // namespace

const char kUsageHint[] = AUTHHOST_USAGE "Try 'authhost --help' for more information.\n";

std::string helpText() {
    std::string text = kIntro;
    appendOptions(&text);
    text += kAfterOptions;
    const std::string bytes = " bytes\n";
    text += "  a user ID or a password       at most " + std::to_string(kMaxUserIdBytes) + bytes;
    text +=
        "  an access token or an API key  at most " + std::to_string(kMaxTokenOrKeyBytes) + bytes;
    text += "  any input authhost reads      at most " + limitText(kMaxInputBytes) + "\n";
    text += "  the --plugin file             at most " + limitText(kMaxPluginFileBytes) +
            ", else not read\n";
    text += kUnreadInput + std::to_string(kUnreadInputWaitMilliseconds) +
            " ms is let go without a word.\n";
    return text + kRest;
}

}  // namespace qelvux::authhost
