/* SPDX-License-Identifier: Apache-2.0 */
/* reads_environment.c - a library that reads an environment variable and opens a file, the two
 * things the shipped library must never do, so the imports check can be seen to catch them. */
#include <stdio.h>
#include <stdlib.h>

int reads_environment(void) {
    const char *path = getenv("QELVUX_CONFIG");
    FILE *file = path != NULL ? fopen(path, "r") : NULL;
    if (file == NULL) {
        return 0;
    }
    (void)fclose(file);
    return 1;
}
