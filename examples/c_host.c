/* SPDX-License-Identifier: Apache-2.0 */
/*
 * c_host.c - the smallest complete host of the QELVUXauth plug-in, in C, for whoever writes one.
 * Usage: c_host /path/to/QELVUXAUTH64.so. It loads the library by absolute path, makes one
 * connection, releases every handle and buffer in the host's order, explains a failing status
 * and unloads; it prints the token in hex, then "done" (exit status 0) when every step succeeded.
 */
#if !defined(_WIN32)
/* realpath; NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp) */
#define _XOPEN_SOURCE 700
#endif
#include <stdio.h>
#include <string.h>

#include "host_interface.h"

#if defined(_WIN32)
#include <windows.h>

/* A relative name would let LoadLibrary search the current folder and PATH, where anyone may have
 * put a DLL of that name. An absolute path, strictly UTF-8, with the DLL's imports searched only
 * in its folder and System32, loads exactly the file the administrator deployed. */
static void *open_plugin(const char *path) {
    wchar_t wide[MAX_PATH], absolute[MAX_PATH];
    DWORD length;
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, MAX_PATH) == 0) {
        return NULL;
    }
    length = GetFullPathNameW(wide, MAX_PATH, absolute, NULL);
    if (length == 0 || length >= MAX_PATH) {
        return NULL;
    }
    return (void *)LoadLibraryExW(absolute, NULL,
                                  LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
}

static kvrsecClientAuthPluginInitFn find_entry_point(void *library) {
    FARPROC symbol = GetProcAddress((HMODULE)library, CLIENT_AUTH_ENTRY_POINT_NAME);
    kvrsecClientAuthPluginInitFn init;
    memcpy(&init, &symbol, sizeof init); /* C has no cast between function pointer types */
    return init;
}

static void close_plugin(void *library) {
    FreeLibrary((HMODULE)library);
}
#else
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

/* dlopen searches LD_LIBRARY_PATH for a bare name: give it the absolute path instead. RTLD_NOW
 * finds a missing symbol now rather than in the middle of a connection; RTLD_LOCAL keeps the
 * plug-in's symbols away from the host's and other libraries'. */
static void *open_plugin(const char *path) {
    char *absolute = realpath(path, NULL);
    void *library;
    if (absolute == NULL) {
        return NULL;
    }
    library = dlopen(absolute, RTLD_NOW | RTLD_LOCAL);
    free(absolute);
    return library;
}

static kvrsecClientAuthPluginInitFn find_entry_point(void *library) {
    void *symbol = dlsym(library, CLIENT_AUTH_ENTRY_POINT_NAME);
    kvrsecClientAuthPluginInitFn init;
    memcpy(&init, &symbol, sizeof init); /* C has no cast from void * to a function pointer */
    return init;
}

static void close_plugin(void *library) {
    dlclose(library);
}
#endif

/* The plug-in logs one line for each failing gss_init_sec_context. The line is not terminated:
 * print exactly its length. */
static int32_t log_line(int32_t level, const char *line, int32_t length) {
    (void)fprintf(stderr, "plug-in log (level %d): %.*s\n", (int)level, (int)length, line);
    return 0;
}

/* A plug-in code comes with a constant error text (never freed), or none. */
static int plugin_call(const char *what, int32_t code, const char *text, int32_t length) {
    if (code == PLUGIN_OK) {
        return 1;
    }
    (void)fprintf(stderr, "%s: plug-in code %d: %.*s\n", what, (int)code, (int)length,
                  text != NULL ? text : "(no error text)");
    return 0;
}

/* A GSS-API status is explained by gss_display_status; the text is a buffer the host owns. */
static int gss_call(const ClientAuthFunctionTable *table, const char *what, OM_uint32 major,
                    OM_uint32 minor, OM_uint32 expected) {
    OM_uint32 own_minor = 0, context = 0;
    gss_buffer_desc text = {0, NULL};
    if (major == expected) {
        return 1;
    }
    if (table->gss_display_status(&own_minor, major, GSS_C_GSS_CODE, GSS_C_NO_OID, &context,
                                  &text) == GSS_S_COMPLETE) {
        (void)fprintf(stderr, "%s: major status 0x%lx: %s\n", what, (unsigned long)major,
                      (const char *)text.value);
        table->gss_release_buffer(&own_minor, &text);
    }
    if (table->gss_display_status(&own_minor, minor, GSS_C_MECH_CODE, GSS_C_NO_OID, &context,
                                  &text) == GSS_S_COMPLETE) {
        (void)fprintf(stderr, "%s: minor status %lu: %s\n", what, (unsigned long)minor,
                      (const char *)text.value);
        table->gss_release_buffer(&own_minor, &text);
    }
    return 0;
}

int main(int argc, char **argv) {
    ClientAuthFunctionTable table;
    kvrsecClientAuthPluginInitFn init;
    const char *text = NULL;
    int32_t length = 0;
    gss_cred_id_t cred = GSS_C_NO_CREDENTIAL; /* handles start null: nothing to release yet */
    gss_name_t name = GSS_C_NO_NAME;
    gss_ctx_id_t context = GSS_C_NO_CONTEXT;
    gss_buffer_desc token = {0, NULL};
    OM_uint32 minor = 0;
    int ok = 0; /* set once the token is there, cleared by any failing release */
    void *library;

    if (argc != 2) {
        (void)fprintf(stderr, "usage: %s PLUGIN\n", argv[0]);
        return 2;
    }
    library = open_plugin(argv[1]);
    init = library != NULL ? find_entry_point(library) : NULL;
    if (init == NULL) {
        (void)fprintf(stderr, "%s: not loaded, or not a QELVUXauth plug-in\n", argv[1]);
        if (library != NULL) {
            close_plugin(library);
        }
        return 1;
    }

    /* The table is usable only after PLUGIN_OK, and only if it is a version this host knows. */
    if (!plugin_call("kvrsecClientAuthPluginInit",
                     init(CLIENT_AUTH_INTERFACE_VERSION, &table, log_line, &text, &length), text,
                     length) ||
        table.tableVersion != CLIENT_AUTH_TABLE_VERSION ||
        table.pluginKind != CLIENT_AUTH_PLUGIN_KIND) {
        (void)fprintf(stderr, "%s: the plug-in refused this host, or its table is unknown\n",
                      argv[1]);
        close_plugin(library);
        return 1;
    }

    /* A real host has these from its user; lengths are bytes, no terminating zero is needed. */
    if (plugin_call("GenerateInitialCredential",
                    table.GenerateInitialCredential("me", 2, NULL, 0, 0, "pw", 2, NULL, 0, NULL,
                                                    NULL, &cred, NULL, &text, &length),
                    text, length) &&
        plugin_call("ProcessServerPrincipalName",
                    table.ProcessServerPrincipalName("QELVUXauth", 10, &name, &text, &length), text,
                    length)) {
        OM_uint32 major = table.gss_init_sec_context(&minor, cred, &context, name, GSS_C_NO_OID, 0,
                                                     0, GSS_C_NO_CHANNEL_BINDINGS, GSS_C_NO_BUFFER,
                                                     NULL, &token, NULL, NULL);
        if (gss_call(&table, "gss_init_sec_context", major, minor, GSS_S_COMPLETE)) {
            /* Here the host sends the token to the server. */
            uint64_t i;
            (void)printf("token (%lu bytes):", (unsigned long)token.length);
            for (i = 0; i < token.length; ++i) {
                (void)printf(" %02x", ((const unsigned char *)token.value)[i]);
            }
            (void)printf("\n");
            ok = 1;
        }
    }

    /* Everything goes back, also after a failure, token first. An empty buffer and null name or
     * credential handles are released as nothing; a null context is refused, so it is skipped. */
    ok &= gss_call(&table, "gss_release_buffer", table.gss_release_buffer(&minor, &token), minor,
                   GSS_S_COMPLETE);
    if (context != GSS_C_NO_CONTEXT) {
        ok &= gss_call(&table, "gss_delete_sec_context",
                       table.gss_delete_sec_context(&minor, &context, GSS_C_NO_BUFFER), minor,
                       GSS_S_COMPLETE);
    }
    ok &= gss_call(&table, "gss_release_name", table.gss_release_name(&minor, &name), minor,
                   GSS_S_COMPLETE);
    ok &= gss_call(&table, "gss_release_cred", table.gss_release_cred(&minor, &cred), minor,
                   GSS_S_COMPLETE);
    ok &= plugin_call("TerminatePlugin", table.TerminatePlugin(&text, &length), text, length);
    close_plugin(library);
    if (ok) {
        (void)printf("done: one connection, everything released, plug-in unloaded\n");
    }
    return ok ? 0 : 1;
}
