// exit_codes.h - authhost's exit statuses; --help documents them and scripts rely on them.
#ifndef AUTHHOST_EXIT_CODES_H
#define AUTHHOST_EXIT_CODES_H

namespace authhost {

enum ExitCode : int {
    kExitOk = 0,         // context established; decode: the token is well-formed
    kExitRefused = 1,    // the plug-in refused a step
    kExitUsage = 2,      // the command line is wrong
    kExitLoad = 3,       // the plug-in could not be loaded or initialised
    kExitInput = 4,      // a credential, token or --out file could not be read or written
    kExitMalformed = 5,  // a token breaks the format
};

}  // namespace authhost

#endif  // AUTHHOST_EXIT_CODES_H
