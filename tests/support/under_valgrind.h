// SPDX-License-Identifier: Apache-2.0
// under_valgrind.h - whether this process runs under valgrind, which preloads a library of its
// own into every process it traces.
#ifndef QELVUX_TEST_UNDER_VALGRIND_H
#define QELVUX_TEST_UNDER_VALGRIND_H

#include <stdlib.h>
#include <string.h>

namespace qelvux::test {

inline bool underValgrind() {
    const char *preload = getenv("LD_PRELOAD");
    return preload != nullptr && strstr(preload, "vgpreload") != nullptr;
}

}  // namespace qelvux::test

#endif  // QELVUX_TEST_UNDER_VALGRIND_H
