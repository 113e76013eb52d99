// SPDX-License-Identifier: Apache-2.0
// error_text_windows.h - a Windows error number as people read it: the system's own message with
// the number after it, "Access is denied (error 5)".
#ifndef AUTHHOST_ERROR_TEXT_WINDOWS_H
#define AUTHHOST_ERROR_TEXT_WINDOWS_H

#include <string>

namespace qelvux::authhost {

std::string windowsErrorText(unsigned long code);

// Whether a failed start with this error is worth one more try: the system was short of
// something for a moment (memory, a resource, an internal error under load).
bool transientStartError(unsigned long code);

}  // namespace qelvux::authhost

#endif  // AUTHHOST_ERROR_TEXT_WINDOWS_H
