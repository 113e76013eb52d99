/* SPDX-License-Identifier: Apache-2.0 */
/* unhardened.c - a library built without any of the hardening, so the hardening check can be seen
 * to fail on every count. */
#include <math.h>
#include <stdio.h>
#include <string.h>

/* An absolute address inside the code: a relocation the loader must patch into the text. */
__asm__(".text\n.quad exported_too\n");

int exported_too(const char *name, double x) {
    char line[64];
    int written = sprintf(line, "%s", name);
    strcpy(line + 32, name);
    return written + (int)(strlen(line) + (size_t)floor(x));
}
