// SPDX-License-Identifier: Apache-2.0
// broken_real_work.cpp - the library a small stub plug-in keeps its code in: a checker must name
// it beside the stub.
extern "C" __attribute__((visibility("default"))) int brokenRealWork(void) {
    return 42;
}
