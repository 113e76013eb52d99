/* SPDX-License-Identifier: Apache-2.0 */
/* c_host_test.c - a host written in plain C: proof that host_interface.h is valid C, and one
 * whole connection driven the way such a host drives it. Exits 0 when every step answered as
 * expected. */
#include <stdio.h>
#include <string.h>

#include "host_interface.h"

#if defined(_WIN32)
#include <windows.h>

/* Drives one connection from C: load the library named on the command line, look up its entry
   point, let that fill the function table, then make a credential and a name, establish a context
   and compare its token with fixed bytes. Everything is released before the library is unloaded,
   since the table's functions live in it. The loader functions exist once for Windows and once for
   dlopen systems with equal signatures, which keeps main free of platform branches. A failed CHECK
   is counted and the run goes on, so the exit code sums up all steps. */
static void *open_plugin(const char *path) {
    return (void *)LoadLibraryA(path);
}

/* The address is copied with memcpy because standard C defines no conversion from a function
   pointer to void *. */
static void *find_symbol(void *library, const char *name) {
    FARPROC symbol = GetProcAddress((HMODULE)library, name);
    void *address;
    memcpy(&address, &symbol, sizeof address);
    return address;
}

static void close_plugin(void *library) {
    FreeLibrary((HMODULE)library);
}

static const char *load_error(void) {
    return "LoadLibrary failed";
}
#else
#include <dlfcn.h>

/* RTLD_NOW makes an unresolved symbol fail here rather than at some later call; RTLD_LOCAL keeps
   the plug-in's symbols from serving libraries loaded afterwards. */
static void *open_plugin(const char *path) {
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

static void *find_symbol(void *library, const char *name) {
    return dlsym(library, name);
}

static void close_plugin(void *library) {
    dlclose(library);
}

/* dlerror describes the latest failure and then forgets it, so call it once, directly after the
   failed load. */
static const char *load_error(void) {
    return dlerror();
}
#endif

static int g_failures = 0;

/* The do/while wrapper makes the macro a single statement, so it also works with a semicolon in an
   if without braces. */
#define CHECK(condition)                                                    \
    do {                                                                    \
        if (!(condition)) {                                                 \
            fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition); \
            ++g_failures;                                                   \
        }                                                                   \
    } while (0)

static int32_t ignore_log(int32_t level, const char *line, int32_t length) {
    (void)level;
    (void)line;
    (void)length;
    return 0;
}

int main(int argc, char **argv) {
    /* A list of 23 bytes rather than a string literal, so sizeof counts no terminator. */
    static const unsigned char expected[] = {0, 0, 0, 1, 0,   0,   0,   0,   0, 0, 0, 2,
                                             0, 0, 0, 2, 'p', 'w', 'm', 'e', 0, 0, 0};
    ClientAuthFunctionTable table;
    kvrsecClientAuthPluginInitFn init;
    const char *text = NULL;
    int32_t length = 0;
    gss_cred_id_t cred = GSS_C_NO_CREDENTIAL;
    gss_name_t name = GSS_C_NO_NAME;
    gss_ctx_id_t context = GSS_C_NO_CONTEXT;
    gss_buffer_desc token = {0, NULL};
    OM_uint32 minor = 0;
    void *library;

    if (argc != 2) {
        fprintf(stderr, "usage: %s PLUGIN\n", argv[0]);
        return 2;
    }
    library = open_plugin(argv[1]);
    if (library == NULL) {
        fprintf(stderr, "%s\n", load_error());
        return 1;
    }
    *(void **)&init = find_symbol(library, CLIENT_AUTH_ENTRY_POINT_NAME);
    CHECK(init != NULL);
    /* CHECK does not stop the run, so this return is what prevents a call through a null pointer. */
    if (init == NULL) {
        return 1;
    }
    /* Has to come first: it fills the table that the calls below go through. */
    CHECK(init(CLIENT_AUTH_INTERFACE_VERSION, &table, ignore_log, &text, &length) == PLUGIN_OK);
    CHECK(table.tableVersion == 2 && table.pluginKind == 1);
    CHECK(table.GenerateInitialCredential("me", 2, NULL, 0, 0, "pw", 2, NULL, 0, NULL, NULL, &cred,
                                          NULL, &text, &length) == PLUGIN_OK);
    CHECK(table.ProcessServerPrincipalName("QELVUXauth", 10, &name, &text, &length) == PLUGIN_OK);
    /* With no mutual flag requested, one call completes the context; there is no second round. */
    CHECK(table.gss_init_sec_context(&minor, cred, &context, name, GSS_C_NO_OID, 0, 0,
                                     GSS_C_NO_CHANNEL_BINDINGS, GSS_C_NO_BUFFER, NULL, &token, NULL,
                                     NULL) == GSS_S_COMPLETE);
    CHECK(token.length == sizeof expected);
    CHECK(token.value != NULL && memcmp(token.value, expected, sizeof expected) == 0);
    CHECK(table.gss_release_buffer(&minor, &token) == GSS_S_COMPLETE);
    CHECK(table.gss_delete_sec_context(&minor, &context, GSS_C_NO_BUFFER) == GSS_S_COMPLETE);
    CHECK(table.gss_release_name(&minor, &name) == GSS_S_COMPLETE);
    CHECK(table.gss_release_cred(&minor, &cred) == GSS_S_COMPLETE);
    CHECK(table.TerminatePlugin(&text, &length) == PLUGIN_OK);
    close_plugin(library);
    if (g_failures == 0) {
        printf("C host: one connection completed\n");
    }
    return g_failures == 0 ? 0 : 1;
}
