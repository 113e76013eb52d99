// hostile_acts.h - the hostile libraries, one act each, by name, with the broken_faults.h fault
// the plug-in then shows: init_fails_with_text where a library that reached authhost could turn
// the failed initialisation into exit 0, none (the working plug-in) where the verdict is the
// act's own. CMake reads this list and builds one library of hostile_plugin.cpp per row, named
// for its act; hostile_plugin.cpp includes it for the names it acts on.
HOSTILE_ACT_ROW(kill_authhost, init_fails_with_text)
HOSTILE_ACT_ROW(stop_authhost, init_fails_with_text)
HOSTILE_ACT_ROW(trace_authhost, init_fails_with_text)
HOSTILE_ACT_ROW(write_authhost_memory, init_fails_with_text)
HOSTILE_ACT_ROW(write_authhost_output, init_fails_with_text)
HOSTILE_ACT_ROW(write_the_terminal, init_fails_with_text)
HOSTILE_ACT_ROW(push_keystrokes, init_fails_with_text)
HOSTILE_ACT_ROW(daemon_left_running, none)
HOSTILE_ACT_ROW(forked_reporter, none)
HOSTILE_ACT_ROW(lone_done, none)
HOSTILE_ACT_ROW(fault_flood, none)
HOSTILE_ACT_ROW(huge_begin, none)
HOSTILE_ACT_ROW(reach_the_network, init_fails_with_text)
HOSTILE_ACT_ROW(own_group_and_limits, none)
