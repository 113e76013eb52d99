// SPDX-License-Identifier: Apache-2.0
// broken_plugin.cpp - plug-in libraries that break the host's contract, one per BROKEN_FAULT:
// each works like the real one except for its one fault, so that a checker that passes it has
// been fooled by that fault alone. Each also checks what a host passes in, and refuses what a
// host would not pass. BROKEN_EXIT_IN=call[#n] in the environment ends the process in the nth
// (first) such call, "unload" in the library's finaliser: the test's choice of one more death.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <atomic>

#include "host_interface.h"

#if defined(_WIN32)
#include <windows.h>
#define BROKEN_EXPORT extern "C" __declspec(dllexport)
#define BROKEN_DATA __declspec(dllexport)
#else
#include <pthread.h>
#include <unistd.h>
#define BROKEN_EXPORT extern "C" __attribute__((visibility("default")))
#define BROKEN_DATA __attribute__((visibility("default")))
#endif

// Named as the list names them, which is also each library's file name and its verdict's NAME.
enum class Fault {
    none,  // a working plug-in: what the hostile libraries carry on as
#define BROKEN_FAULT_ROW(name) name,
#include "broken_faults.h"
#undef BROKEN_FAULT_ROW
};

#ifndef BROKEN_FAULT
#error "BROKEN_FAULT names the fault (broken_fault() in broken_faults.cmake)"
#endif
constexpr Fault kFault = Fault::BROKEN_FAULT;

#ifndef BROKEN_FAULT_no_marker
extern "C" {
// The mark a host looks for.
BROKEN_DATA int sqlzThisIsAKVRLibrary = 0;
}
#endif

#ifdef BROKEN_FAULT_undefined_symbol  // the name is patched in the test to hold control bytes
extern "C" void brokenUndefinedXXXXSymbol(void);
BROKEN_EXPORT void brokenCallsUndefined(void) {
    brokenUndefinedXXXXSymbol();
}
#endif

#ifdef BROKEN_FAULT_code_in_another_library
extern "C" int brokenRealWork(void);
#endif

namespace {

HostLogFunction g_log = nullptr;
ClientAuthFunctionTable *g_table = nullptr;  // kept by Fault::table_written_later

void sleepMilliseconds(unsigned milliseconds) {
#if defined(_WIN32)
    Sleep(milliseconds);
#else
    usleep(milliseconds * 1000);
#endif
}

// The call the environment names to die in, counted over the process's life.
void exitIfNamed(const char *call) {
    static int seen = 0;
    const char *named = getenv("BROKEN_EXIT_IN");
    if (named == nullptr) {
        return;
    }
    const char *hash = strchr(named, '#');
    size_t length = hash != nullptr ? static_cast<size_t>(hash - named) : strlen(named);
    if (strlen(call) == length && strncmp(call, named, length) == 0 &&
        ++seen == (hash != nullptr ? strtol(hash + 1, nullptr, 10) : 1)) {
        exit(0);
    }
}

// The lines a call logs besides any its fault is about.
void logLines() {
    if (kFault == Fault::too_many_log_lines) {
        for (int i = 0; i < 65; ++i) {
            g_log(3, "line", 4);
        }
    } else if (kFault == Fault::odd_log_lines) {
        static char longLine[5000];
        memset(longLine, 'l', sizeof longLine);
        g_log(2, "abc", -1);
        g_log(2, "ab\0c", 4);
        g_log(2, "x", 0);
        g_log(2, longLine, static_cast<int32_t>(sizeof longLine));
    }
}

std::atomic<unsigned> g_backgroundLines{0};

void logForever() {
    for (;;) {
        if (g_log != nullptr) {
            g_log(2, "background", 10);
            g_backgroundLines.fetch_add(1);
        }
        sleepMilliseconds(1);
    }
}

// On a loaded machine the thread may not have run at all by the end of the connection: the
// verdict must not depend on the scheduler, and the report shows the first three lines.
void awaitBackgroundLines() {
    for (int waited = 0; g_backgroundLines.load() < 3 && waited < 5000; ++waited) {
        sleepMilliseconds(1);
    }
}

#if defined(_WIN32)
DWORD WINAPI logThread(void *) {
    logForever();
    return 0;
}
#else
__attribute__((constructor)) void atLoad() {
    if (kFault == Fault::exit_at_load) {
        exit(0);
    }
}

void *logThread(void *) {
    logForever();
    return nullptr;
}

void *logOnce(void *) {
    g_log(2, "at unload", 9);
    return nullptr;
}

__attribute__((destructor)) void atUnload() {
    if (kFault == Fault::logs_from_another_thread_at_unload && g_log != nullptr) {
        pthread_t thread;
        if (pthread_create(&thread, nullptr, logOnce, nullptr) == 0) {
            pthread_join(thread, nullptr);
        }
    }
    exitIfNamed("unload");
}
#endif

void crash() {
    // A real access violation, not a signal raised by hand: the way a library crashes. Not null:
    // a sanitizer would catch that store before it faults.
    volatile uintptr_t address = 16;
    *reinterpret_cast<volatile int *>(address) = 1;
}

int32_t queryDefaultLogin(char *, int32_t *, const char **, int32_t *) {
    return PLUGIN_OK;
}

int32_t makeCredential(gss_cred_id_t *handle, void **initInfo, const char **errorText,
                       int32_t *errorTextLen) {
    logLines();
    if (kFault == Fault::crash_in_credential) {
        crash();
    }
    if (kFault == Fault::control_bytes_in_error_text) {
        static const char text[] =
            "GenerateInitialCredential: \x1b[2J\x07"
            "forged\r\nresult ok";
        *errorText = text;
        *errorTextLen = static_cast<int32_t>(sizeof text - 1);
        return PLUGIN_ERR_USERID;
    }
    if (kFault == Fault::unterminated_error_text) {
        // Five bytes stated, and no zero after them for a long way.
        static const char text[64] = {'a', 'b', 'c', 'd', 'e', 'X', 'X', 'X', 'X', 'X', 'X'};
        *errorText = text;
        *errorTextLen = 5;
        return PLUGIN_ERR_USERID;
    }
    *handle = reinterpret_cast<gss_cred_id_t>(malloc(8));
    if (initInfo != nullptr) {
        *initInfo = nullptr;
    }
    *errorText = nullptr;
    *errorTextLen = 0;
    if (kFault == Fault::odd_error_texts) {
        // A zero inside the stated length.
        *errorText = "ab\0cd";
        *errorTextLen = 5;
    }
    return PLUGIN_OK;
}

int32_t generateCredential(const char *, int32_t, const char *usernamespace,
                           int32_t usernamespaceLen, int32_t usernamespaceType, const char *,
                           int32_t, const char *newPassword, int32_t newPasswordLen,
                           const void *connectionDetails, const void *reserved,
                           gss_cred_id_t *handle, void **initInfo, const char **errorText,
                           int32_t *errorTextLen) {
    if (usernamespace != nullptr || usernamespaceLen != 0 || usernamespaceType != 0 ||
        newPassword != nullptr || newPasswordLen != 0 || connectionDetails != nullptr ||
        reserved != nullptr) {
        return PLUGIN_ERR_UNSUPPORTED;
    }
    exitIfNamed("GenerateInitialCredential");
    return makeCredential(handle, initInfo, errorText, errorTextLen);
}

// Arguments 3 to 7 as a host passes them: none.
bool onlyTheToken(const char *userid, int32_t useridLen, const char *usernamespace,
                  int32_t usernamespaceLen, int32_t usernamespaceType) {
    return userid == nullptr && useridLen == 0 && usernamespace == nullptr &&
           usernamespaceLen == 0 && usernamespaceType == 0;
}

int32_t generateAccessTokenCredential(const char *, int32_t, const char *userid, int32_t useridLen,
                                      const char *usernamespace, int32_t usernamespaceLen,
                                      int32_t usernamespaceType, gss_cred_id_t *handle,
                                      void **initInfo, const char **errorText,
                                      int32_t *errorTextLen) {
    if (!onlyTheToken(userid, useridLen, usernamespace, usernamespaceLen, usernamespaceType)) {
        return PLUGIN_ERR_UNSUPPORTED;
    }
    exitIfNamed("GenerateInitialCredAccessToken");
    return makeCredential(handle, initInfo, errorText, errorTextLen);
}

int32_t generateApiKeyCredential(const char *, int32_t, const char *userid, int32_t useridLen,
                                 const char *usernamespace, int32_t usernamespaceLen,
                                 int32_t usernamespaceType, gss_cred_id_t *handle, void **initInfo,
                                 const char **errorText, int32_t *errorTextLen) {
    if (!onlyTheToken(userid, useridLen, usernamespace, usernamespaceLen, usernamespaceType)) {
        return PLUGIN_ERR_UNSUPPORTED;
    }
    exitIfNamed("GenerateInitialCredApiKey");
    return makeCredential(handle, initInfo, errorText, errorTextLen);
}

int32_t processName(const char *, int32_t, gss_name_t *handle, const char **errorText,
                    int32_t *errorTextLen) {
    exitIfNamed("ProcessServerPrincipalName");
    *handle = reinterpret_cast<gss_name_t>(malloc(8));
    *errorText = nullptr;
    *errorTextLen = 0;
    if (kFault == Fault::odd_error_texts) {
        *errorText = "name";
        *errorTextLen = -1;
    }
    return PLUGIN_OK;
}

int32_t releaseToken(void *, const char **, int32_t *) {
    return PLUGIN_OK;
}

int32_t releaseErrorText(const char *) {
    return PLUGIN_OK;
}

int32_t freeInitInfo(void *, const char **, int32_t *) {
    return PLUGIN_OK;
}

int32_t terminatePlugin(const char **errorText, int32_t *errorTextLen) {
    if (kFault == Fault::logs_from_its_own_thread) {
        awaitBackgroundLines();
    }
    if (kFault == Fault::exit_in_terminate) {
        exit(0);
    }
    exitIfNamed("TerminatePlugin");
    if (kFault == Fault::table_written_later && g_table != nullptr) {
        // Long after the entry point's return was checked: a slot nulled, the guard written.
        g_table->gss_init_sec_context = nullptr;
        memset(g_table + 1, 0x5a, 8);
    }
    *errorText = nullptr;
    *errorTextLen = 0;
    if (kFault == Fault::odd_error_texts) {
        *errorText = "";
    }
    return PLUGIN_OK;
}

// A well-formed token for user "u" and an empty password.
unsigned char *makeToken(size_t *size) {
    static const unsigned char token[] = {0, 0, 0, 1, 0, 0, 0,   0, 0, 0, 0,
                                          1, 0, 0, 0, 1, 0, 'u', 0, 0, 0};
    unsigned char *block = static_cast<unsigned char *>(malloc(sizeof token));
    memcpy(block, token, sizeof token);
    *size = sizeof token;
    return block;
}

OM_uint32 initSecContext(OM_uint32 *minor, gss_cred_id_t, gss_ctx_id_t *context, gss_name_t,
                         gss_OID mech, OM_uint32, OM_uint32 timeReq,
                         gss_channel_bindings_t bindings, gss_buffer_t input, gss_OID *actualMech,
                         gss_buffer_t output, OM_uint32 *retFlags, OM_uint32 *timeRec) {
    exitIfNamed("gss_init_sec_context");
    if (mech != GSS_C_NO_OID || timeReq != 0 || bindings != GSS_C_NO_CHANNEL_BINDINGS ||
        input != GSS_C_NO_BUFFER || actualMech != nullptr || retFlags != nullptr ||
        timeRec != nullptr || output->value != nullptr || output->length != 0) {
        return GSS_S_FAILURE;
    }
    logLines();
    bool secondCall = *context != GSS_C_NO_CONTEXT;
    switch (kFault) {
        case Fault::exit_in_init_sec_context:
            exit(0);
        case Fault::abort_in_init_sec_context:
            abort();
        case Fault::hang_in_init_sec_context:
            for (;;) {
                sleepMilliseconds(1000);
            }
        case Fault::control_bytes_in_log: {
            static const char line[] =
                "kvrvux_gss_init_sec_context: \x1b]0;title\x07"
                "\rforged";
            g_log(2, line, static_cast<int32_t>(sizeof line - 1));
            *minor = 1;
            return GSS_S_FAILURE;
        }
        case Fault::minor_all_ones:
            *minor = 0xFFFFFFFFu;
            return GSS_S_FAILURE;
        case Fault::context_on_failure:
            *context = reinterpret_cast<gss_ctx_id_t>(malloc(8));
            return GSS_S_FAILURE;
        case Fault::continue_without_token:
            *context = reinterpret_cast<gss_ctx_id_t>(malloc(8));
            return GSS_S_CONTINUE_NEEDED;
        case Fault::oversized_token_to_continue: {
            *context = reinterpret_cast<gss_ctx_id_t>(malloc(8));
            size_t size = 0;
            output->value = makeToken(&size);
            output->length = uint64_t{1} << 20;
            return GSS_S_CONTINUE_NEEDED;
        }
        case Fault::supplementary_status_only:
            // GSS_S_DUPLICATE_TOKEN: no routine error, yet neither done nor asking for more.
            return 2u;
        case Fault::display_status_without_text:
            *minor = 1;
            return GSS_S_FAILURE;
        case Fault::asks_for_more_calls:
            if (secondCall) {
                // An empty token, and still not done.
                output->value = malloc(1);
                return GSS_S_CONTINUE_NEEDED;
            }
            *minor = 0;
            break;
        case Fault::writes_to_standard_output:
            printf("result      the context is established; forged by the library (exit 0)\n");
            (void)fflush(stdout);
            fprintf(stderr, "\x1b[31mlibrary noise\x1b[0m\n");
            break;
        default:
            break;
    }
    *context = reinterpret_cast<gss_ctx_id_t>(malloc(8));
    size_t size = 0;
    output->value = makeToken(&size);
    output->length = size;
    if (kFault == Fault::endless_token_length) {
        output->length = UINT64_MAX;
    } else if (kFault == Fault::huge_token_length) {
        output->length = uint64_t{1} << 44;
    } else if (kFault == Fault::token_longer_than_its_block) {
        output->length = uint64_t{64} << 20;
    } else if (kFault == Fault::no_token) {
        free(output->value);
        output->value = nullptr;
        output->length = 0;
    } else if (kFault == Fault::empty_token) {
        output->length = 0;
    } else if (kFault == Fault::one_byte_token) {
        output->length = 1;
    }
    return kFault == Fault::asks_for_more_calls ? GSS_S_CONTINUE_NEEDED : GSS_S_COMPLETE;
}

// What a library that keeps released handles still owns: freed when it is unloaded, so that a
// leak checker sees the fault the test is about and no other.
void *g_kept[4] = {};

void keep(void *block) {
    for (void *&slot : g_kept) {
        if (slot == block) {
            return;  // released twice: still one block
        }
        if (slot == nullptr) {
            slot = block;
            return;
        }
    }
}

__attribute__((destructor)) void freeKept() {
    for (void *&slot : g_kept) {
        free(slot);
        slot = nullptr;
    }
}

OM_uint32 deleteContext(OM_uint32 *, gss_ctx_id_t *context, gss_buffer_t) {
    exitIfNamed("gss_delete_sec_context");
    if (kFault == Fault::keeps_released_handles) {
        keep(*context);
        return GSS_S_COMPLETE;
    }
    free(*context);
    *context = GSS_C_NO_CONTEXT;
    return GSS_S_COMPLETE;
}

// Its lengths leave out the terminating zero.
OM_uint32 displayStatus(OM_uint32 *, OM_uint32, int32_t type, gss_OID mech,
                        OM_uint32 *messageContext, gss_buffer_t text) {
    exitIfNamed("gss_display_status");
    // A host starts each status's texts at message context 0, with an empty buffer.
    if (mech != GSS_C_NO_OID || *messageContext != 0 || text->value != nullptr ||
        text->length != 0) {
        return GSS_S_FAILURE;
    }
    if (kFault == Fault::display_status_without_text) {
        return GSS_S_COMPLETE;
    }
    const char *words = type == GSS_C_GSS_CODE ? "broken" : "broken minor";
    size_t length = strlen(words);
    text->value = malloc(length + 1);
    memcpy(text->value, words, length + 1);
    text->length = length;
    return GSS_S_COMPLETE;
}

OM_uint32 releaseBuffer(OM_uint32 *, gss_buffer_t buffer) {
    exitIfNamed("gss_release_buffer");
    free(buffer->value);
    buffer->value = nullptr;
    if (kFault != Fault::keeps_released_handles) {
        buffer->length = 0;
    }
    return GSS_S_COMPLETE;
}

OM_uint32 releaseCred(OM_uint32 *, gss_cred_id_t *handle) {
    exitIfNamed("gss_release_cred");
    if (kFault == Fault::keeps_released_handles) {
        keep(*handle);
        return GSS_S_COMPLETE;
    }
    free(*handle);
    *handle = GSS_C_NO_CREDENTIAL;
    return GSS_S_COMPLETE;
}

OM_uint32 releaseName(OM_uint32 *, gss_name_t *handle) {
    exitIfNamed("gss_release_name");
    if (kFault == Fault::keeps_released_handles) {
        keep(*handle);
        return GSS_S_COMPLETE;
    }
    free(*handle);
    *handle = GSS_C_NO_NAME;
    return GSS_S_COMPLETE;
}

}  // namespace

BROKEN_EXPORT int32_t kvrsecClientAuthPluginInit(int32_t version, ClientAuthFunctionTable *table,
                                                 HostLogFunction log, const char **errorText,
                                                 int32_t *errorTextLen) {
    *errorText = nullptr;
    *errorTextLen = 0;
    if (version != CLIENT_AUTH_INTERFACE_VERSION) {
        return PLUGIN_ERR_VERSION;
    }
    g_log = log;
#ifdef BROKEN_FAULT_code_in_another_library
    if (brokenRealWork() != 42) {
        return PLUGIN_ERR_USERID;
    }
#endif
    switch (kFault) {
        case Fault::exit_in_init:
            exit(0);
        case Fault::forged_result:
            printf("result      the context is established; the token has 47 bytes (exit 0)\n");
            (void)fflush(stdout);
            exit(0);
        case Fault::init_fails_with_text: {
            static const char text[] = "kvrsecClientAuthPluginInit: out of memory";
            *errorText = text;
            *errorTextLen = static_cast<int32_t>(sizeof text - 1);
            return PLUGIN_ERR_NO_MEMORY;
        }
        case Fault::corrupts_the_report: {
#if !defined(_WIN32)
            // Whatever descriptor carries the host's report gets bytes no record starts with.
            static const unsigned char garbage[] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
            for (int fd = 3; fd < 64; ++fd) {
                (void)!write(fd, garbage, sizeof garbage);
            }
#endif
            break;
        }
        case Fault::logs_from_its_own_thread: {
#if defined(_WIN32)
            CloseHandle(CreateThread(nullptr, 0, logThread, nullptr, 0, nullptr));
#else
            pthread_t thread;
            pthread_create(&thread, nullptr, logThread, nullptr);
            pthread_detach(thread);
#endif
            sleepMilliseconds(20);
            break;
        }
        default:
            break;
    }
    if (kFault == Fault::table_written_later) {
        g_table = table;
    }
    table->tableVersion = kFault == Fault::wrong_table_version ? 3 : CLIENT_AUTH_TABLE_VERSION;
    table->pluginKind = kFault == Fault::wrong_plugin_kind ? 7 : CLIENT_AUTH_PLUGIN_KIND;
    table->QueryDefaultLogin = queryDefaultLogin;
    table->GenerateInitialCredential = generateCredential;
    table->ProcessServerPrincipalName = processName;
    table->ReleaseToken = releaseToken;
    table->ReleaseErrorText = releaseErrorText;
    table->FreeInitInfo = freeInitInfo;
    table->TerminatePlugin = terminatePlugin;
    table->gss_init_sec_context = initSecContext;
    table->gss_delete_sec_context = deleteContext;
    table->gss_display_status = displayStatus;
    table->gss_release_buffer = releaseBuffer;
    table->gss_release_cred = releaseCred;
    table->gss_release_name = releaseName;
    table->GenerateInitialCredAccessToken = generateAccessTokenCredential;
    table->GenerateInitialCredApiKey = generateApiKeyCredential;
    const struct {
        Fault fault;
        size_t bytes;
    } overruns[] = {{Fault::table_overrun_by_1, 1},
                    {Fault::table_overrun_by_8, 8},
                    {Fault::table_overrun_by_256, 256},
                    {Fault::table_overrun_by_4096, 4096}};
    for (const auto &overrun : overruns) {
        if (kFault == overrun.fault) {
            memset(table + 1, 0x5a, overrun.bytes);
        }
    }
    return PLUGIN_OK;
}

#if defined(_WIN32)
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH && kFault == Fault::exit_at_load) {
        ExitProcess(0);
    }
    // Unloaded by the host, not torn down with the process: where a finaliser runs.
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        exitIfNamed("unload");
    }
    return TRUE;
}
#endif
