# broken_faults.cmake - the broken plug-in libraries, one fault each; the index is the fault's place
# in broken_plugin.cpp's list. The tests build them, and so does the fuzz build for its seeds.
set(broken_faults exit_at_load exit_in_init exit_in_init_sec_context exit_in_terminate
    forged_result crash_in_credential abort_in_init_sec_context hang_in_init_sec_context
    control_bytes_in_error_text control_bytes_in_log endless_token_length huge_token_length
    token_longer_than_its_block no_token empty_token logs_from_its_own_thread table_overrun_by_8
    table_overrun_by_256 writes_to_standard_output wrong_table_version wrong_plugin_kind no_marker
    init_fails_with_text minor_all_ones unterminated_error_text undefined_symbol
    code_in_another_library corrupts_the_report done_in_one_call asks_for_more_calls
    too_many_log_lines odd_log_lines odd_error_texts keeps_released_handles context_on_failure
    one_byte_token continue_without_token logs_from_another_thread_at_unload table_overrun_by_1
    table_overrun_by_4096 oversized_token_to_continue supplementary_status_only
    display_status_without_text table_written_later)
