// SPDX-License-Identifier: Apache-2.0
// fuzz_check.h - an invariant the host relies on; breaking one is a finding (the fuzzer aborts).
#ifndef QELVUX_FUZZ_CHECK_H
#define QELVUX_FUZZ_CHECK_H

#include <stdio.h>
#include <stdlib.h>

#define FUZZ_CHECK(condition, what)                                                               \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            (void)fprintf(stderr, "%s:%d: invariant broken: %s (%s)\n", __FILE__, __LINE__, what, \
                          #condition);                                                            \
            abort();                                                                              \
        }                                                                                         \
    } while (0)

#endif  // QELVUX_FUZZ_CHECK_H
