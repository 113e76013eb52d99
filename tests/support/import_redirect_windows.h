// SPDX-License-Identifier: Apache-2.0
// import_redirect_windows.h - points one import of a loaded module at another function, the way
// a test reaches into what a DLL bound at load time.
#ifndef QELVUX_TESTS_IMPORT_REDIRECT_WINDOWS_H
#define QELVUX_TESTS_IMPORT_REDIRECT_WINDOWS_H

#include <windows.h>

namespace qelvux::test::import_redirect {

// Rewrites module's import address table entry for function from dll (both names as the image
// records them, dll compared without regard to case) to replacement. False when the module does
// not import it by that name, or the entry cannot be written.
bool redirect(HMODULE module, const char *dll, const char *function, void *replacement);

}  // namespace qelvux::test::import_redirect

#endif  // QELVUX_TESTS_IMPORT_REDIRECT_WINDOWS_H
