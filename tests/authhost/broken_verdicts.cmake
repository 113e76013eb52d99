# broken_verdicts.cmake - what authhost must say of each broken library, one verdict() row per
# run. checker_test.cpp runs the rows on Linux (CMakeLists.txt turns them into its C++ table) and
# windows_smoke.cmake runs them under Wine, so that both builds are held to the same verdicts.
#
# verdict(NAME name EXIT status TEXT verdict
#         [LIBRARY file] [ARGS ...] [INPUT text] [EXIT_IN call] [NOTE note]
#         [LAST_STEP operation] [STEPS count] [LAST_CALL call]
#         [WINDOWS_TEXT verdict] [NOT_ON_WINDOWS why])
#   NAME       the fault, and the library's file name unless LIBRARY says otherwise
#   EXIT       authhost's exit status
#   TEXT       in the result line's message (and on standard error when the check fails)
#   EXIT_IN    BROKEN_EXIT_IN: the call the library dies in besides its own fault
#   NOTE       a note one of the steps must carry: the fault of a library that passes the check
#   LAST_STEP  the operation of the last step reported; STEPS how many steps; LAST_CALL
#              the process's last call (these three in the --json report, on Linux)
#   WINDOWS_TEXT   the verdict under Windows where its wording of a death differs
#   NOT_ON_WINDOWS why the row cannot apply to a Windows DLL
# Texts with a backslash are bracket arguments, which CMake takes as they stand.

verdict(NAME exit_at_load EXIT 6 TEXT "ended with exit status 0 during the library's load")
verdict(NAME exit_in_init EXIT 6 TEXT "ended with exit status 0 during kvrsecClientAuthPluginInit")
verdict(NAME exit_in_init_sec_context EXIT 6
        TEXT "ended with exit status 0 during gss_init_sec_context (first call)")
verdict(NAME exit_in_terminate EXIT 6 TEXT "ended with exit status 0 during TerminatePlugin")
verdict(NAME forged_result EXIT 6
        TEXT "ended with exit status 0 during kvrsecClientAuthPluginInit")
verdict(NAME crash_in_credential EXIT 6
        TEXT "was killed by signal 11 (Segmentation fault) during GenerateInitialCredential"
        WINDOWS_TEXT "was killed by exception 0xc0000005 during GenerateInitialCredential")
# The C runtime's abort raises SIGABRT on Linux; on Windows it ends the process with status 3.
verdict(NAME abort_in_init_sec_context EXIT 6 TEXT "was killed by signal 6"
        WINDOWS_TEXT "ended with exit status 3 during gss_init_sec_context (first call)")
verdict(NAME endless_token_length EXIT 6
        TEXT "output_token claims 18446744073709551615 bytes, more than the 8212 of the longest token there is")
verdict(NAME huge_token_length EXIT 6 TEXT "output_token claims 17592186044416 bytes")
verdict(NAME token_longer_than_its_block EXIT 6 TEXT "output_token claims 67108864 bytes")
verdict(NAME no_token EXIT 6
        TEXT "answered GSS_S_COMPLETE without a token (output_token has no value)")
verdict(NAME empty_token EXIT 6
        TEXT "answered GSS_S_COMPLETE without a token (output_token is empty)")
verdict(NAME continue_without_token EXIT 6
        TEXT "answered GSS_S_CONTINUE_NEEDED without a token (output_token has no value)"
        LAST_STEP TerminatePlugin STEPS 6)
# Told to go on with a token it cannot have: no second call follows.
verdict(NAME oversized_token_to_continue EXIT 6
        TEXT "gss_init_sec_context's output_token claims 1048576 bytes, more than the 8212 of the longest token there is"
        LAST_STEP TerminatePlugin STEPS 7)
# Neither an error nor done: the supplementary bit alone establishes nothing.
verdict(NAME supplementary_status_only EXIT 1 TEXT "the context was not established"
        LAST_STEP TerminatePlugin STEPS 5)
verdict(NAME one_byte_token EXIT 5 TEXT "the plug-in made a malformed token")
verdict(NAME asks_for_more_calls EXIT 1 TEXT "the context was not established")
verdict(NAME logs_from_its_own_thread EXIT 6
        TEXT "outside the host's calls; from another thread")
verdict(NAME logs_from_another_thread_at_unload EXIT 6
        TEXT [[it called the log function 1 time outside the host's calls; from another thread, level 2: "at unload"]]
        NOT_ON_WINDOWS "a DLL's detach handler runs under the loader lock, where a thread it starts cannot begin before the handler returns: it cannot log from another thread and wait for it, so the library is not built for Windows")
# A library thread still running when the finalisers kill the process: the stray lines it
# logged are named all the same.
verdict(NAME stray_lines_before_a_death_at_unload EXIT 6
        TEXT "outside the host's calls; from another thread"
        LIBRARY logs_from_its_own_thread EXIT_IN unload)
# Where the process died, for each call the host makes.
verdict(NAME exit_in_access_token_credential EXIT 6
        TEXT "ended with exit status 0 during GenerateInitialCredAccessToken, before"
        LIBRARY done_in_one_call ARGS --access-token-file - INPUT t
        EXIT_IN GenerateInitialCredAccessToken)
verdict(NAME exit_in_api_key_credential EXIT 6
        TEXT "ended with exit status 0 during GenerateInitialCredApiKey, before"
        LIBRARY done_in_one_call ARGS --api-key-file - INPUT k EXIT_IN GenerateInitialCredApiKey)
verdict(NAME exit_in_principal_name EXIT 6
        TEXT "ended with exit status 0 during ProcessServerPrincipalName, before"
        LIBRARY done_in_one_call ARGS --target QELVUXauth EXIT_IN ProcessServerPrincipalName)
verdict(NAME exit_in_second_call EXIT 6
        TEXT "ended with exit status 0 during gss_init_sec_context (second call), before"
        LIBRARY asks_for_more_calls EXIT_IN "gss_init_sec_context#2")
verdict(NAME exit_in_display_status EXIT 6
        TEXT "ended with exit status 0 during gss_display_status, before"
        LIBRARY minor_all_ones EXIT_IN gss_display_status)
verdict(NAME exit_releasing_a_status_text EXIT 6
        TEXT "ended with exit status 0 during gss_release_buffer (a status text), before"
        LIBRARY minor_all_ones EXIT_IN gss_release_buffer)
verdict(NAME exit_releasing_the_token EXIT 6
        TEXT "ended with exit status 0 during gss_release_buffer, before"
        LIBRARY done_in_one_call EXIT_IN gss_release_buffer)
verdict(NAME exit_deleting_the_context EXIT 6
        TEXT "ended with exit status 0 during gss_delete_sec_context, before"
        LIBRARY done_in_one_call EXIT_IN gss_delete_sec_context)
verdict(NAME exit_releasing_the_name EXIT 6
        TEXT "ended with exit status 0 during gss_release_name, before"
        LIBRARY done_in_one_call ARGS --target QELVUXauth EXIT_IN gss_release_name)
verdict(NAME exit_releasing_the_credential EXIT 6
        TEXT "ended with exit status 0 during gss_release_cred, before"
        LIBRARY done_in_one_call ARGS --access-token-file - INPUT t EXIT_IN gss_release_cred)
verdict(NAME exit_at_unload EXIT 6
        TEXT "ended with exit status 0 during the library's unload (its finalisers run), before"
        LIBRARY done_in_one_call ARGS --api-key-file - INPUT k EXIT_IN unload)
verdict(NAME table_overrun_by_1 EXIT 6 TEXT "wrote up to 1 byte past the table's fifteen slots"
        LAST_STEP kvrsecClientAuthPluginInit)
verdict(NAME table_overrun_by_8 EXIT 6 TEXT "wrote up to 8 bytes past the table's fifteen slots"
        LAST_STEP kvrsecClientAuthPluginInit)
verdict(NAME table_overrun_by_256 EXIT 6
        TEXT "wrote up to 256 bytes past the table's fifteen slots")
verdict(NAME table_overrun_by_4096 EXIT 6
        TEXT "wrote up to 4096 bytes past the table's fifteen slots")
# In TerminatePlugin, long after the entry point's return was checked.
verdict(NAME table_written_later EXIT 6
        TEXT "the table it filled in had changed, and up to 8 bytes past its fifteen slots had been written after the last call")
verdict(NAME wrong_table_version EXIT 6
        TEXT "it filled in table version 3 and plug-in kind 1; a host takes only version 2, kind 1"
        LAST_STEP kvrsecClientAuthPluginInit)
verdict(NAME wrong_plugin_kind EXIT 6
        TEXT "it filled in table version 2 and plug-in kind 7; a host takes only version 2, kind 1"
        LAST_STEP kvrsecClientAuthPluginInit)
# Told apart, and unloaded untouched.
verdict(NAME no_marker EXIT 6 TEXT "exports no sqlzThisIsAKVRLibrary" STEPS 0
        LAST_CALL "the library's unload (its finalisers run)")
verdict(NAME corrupts_the_report EXIT 6
        TEXT "sent a report that cannot be read, during kvrsecClientAuthPluginInit"
        NOT_ON_WINDOWS "the library finds the report pipe by writing to every file descriptor from 3 up; a Windows process passes it a handle, which no such numbering reaches, so the library is not built for Windows")
verdict(NAME init_fails_with_text EXIT 3
        TEXT [[refused interface version 2: PLUGIN_ERR_NO_MEMORY (-13): "kvrsecClientAuthPluginInit: out of memory"]])
verdict(NAME control_bytes_in_error_text EXIT 1
        TEXT [[GenerateInitialCredential refused: PLUGIN_ERR_USERID (-2): "GenerateInitialCredential: \x1b[2J\x07forged\r\nresult ok"]])
verdict(NAME control_bytes_in_log EXIT 1
        TEXT [[; log: "kvrvux_gss_init_sec_context: \x1b]0;title\x07\rforged"]])
verdict(NAME unterminated_error_text EXIT 1 TEXT "PLUGIN_ERR_USERID (-2): abcde")
verdict(NAME context_on_failure EXIT 1 TEXT "gss_init_sec_context refused: GSS_S_FAILURE (0x000d0000)"
        NOTE "a context stays in the host's variable; it is deleted below")
verdict(NAME display_status_without_text EXIT 1
        TEXT "gss_init_sec_context refused: GSS_S_FAILURE (0x000d0000), minor 1 MINOR_AUTH_FAILED")
verdict(NAME minor_all_ones EXIT 1
        TEXT "gss_init_sec_context refused: GSS_S_FAILURE (0x000d0000), minor 4294967295")
# Faults that do not fail the check: the context is established, and a note names the fault.
verdict(NAME done_in_one_call EXIT 0 TEXT "the context is established; the token has 21 bytes"
        ARGS --mutual NOTE "done in one call although GSS_C_MUTUAL_FLAG was asked")
verdict(NAME too_many_log_lines EXIT 0 TEXT "the context is established; the token has 21 bytes"
        NOTE "1 more log lines not kept")
verdict(NAME odd_log_lines EXIT 0 TEXT "the context is established; the token has 21 bytes"
        NOTE "a log line's length, 5000, is not its 4096 characters")
verdict(NAME odd_error_texts EXIT 0 TEXT "the context is established; the token has 21 bytes"
        NOTE "the error text's length, 5, is not its 2 characters")
verdict(NAME keeps_released_handles EXIT 0
        TEXT "the context is established; the token has 21 bytes"
        NOTE "the host's context variable is still set after the release")
