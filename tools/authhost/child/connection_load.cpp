// SPDX-License-Identifier: Apache-2.0
// connection_load.cpp - the library's load, its entry point filling in the table, the table
// looked at again later, and the unload.
#include <string.h>

#include <algorithm>

#include "child/connection.h"
#include "child/loaded_modules.h"
#include "child/log_capture.h"

namespace qelvux::authhost {
namespace {

// The table the init fills lies at the start of a larger block whose rest must stay as it was:
// a library built for a longer table, or one that scribbles, shows here.
constexpr size_t kTableGuardBytes = 4096;
// Not zero, so that a library clearing more than the table shows up too.
constexpr unsigned char kGuardByte = 0xa5;
// Static, because recheckTable reads it long after init has returned and a late write by the
// library must still land in memory that exists. The alignment lets the start be used as the
// table.
alignas(16) unsigned char g_tableBlock[sizeof(ClientAuthFunctionTable) + kTableGuardBytes];

// How far past the table the block was written, 0 when not at all.
size_t tableOverrun() {
    size_t overrun = 0;
    for (size_t i = sizeof(ClientAuthFunctionTable); i < sizeof g_tableBlock; ++i) {
        if (g_tableBlock[i] != kGuardByte) {
            // Keeps the last changed byte, not a count: if only bytes 0 and 7 past the table
            // differ, the result is 8. Hence the "up to" in the fault texts.
            overrun = i - sizeof(ClientAuthFunctionTable) + 1;
        }
    }
    return overrun;
}

}  // namespace

bool Connection::load() {
    // Taken before the load, so that the comparison below leaves only the modules that came in
    // with the library.
    std::vector<std::string> before = loadedModules();
    begin("the library's load (its initialisers run)");
    std::string error;
    bool opened = qelvux::host::openPlugin(request_.loadPath, &plugin_, &error);
    endCallLog();
    if (!opened) {
        // The loader names the descriptor it was handed; people know the file.
        size_t at = error.find(request_.loadPath);
        if (at != std::string::npos) {
            error.replace(at, request_.loadPath.size(), request_.pluginPath);
        }
        sendText(WireTag::kLoadFailed, "cannot load the plug-in: " + error);
        return false;
    }
    // Set before the checks that follow, so that unload still releases the library when one of
    // them returns false.
    loaded_ = true;
    for (const std::string &name : loadedModules()) {
        if (name != request_.loadPath &&
            std::find(before.begin(), before.end(), name) == before.end()) {
            sendText(WireTag::kModule, name);
        }
    }
    if (qelvux::host::pluginSymbol(plugin_, CLIENT_AUTH_MARKER_NAME) == nullptr) {
        sendText(WireTag::kFault, "it exports no " CLIENT_AUTH_MARKER_NAME
                                  ", the mark of the host family's libraries");
        return false;
    }
    return init();
}

// The checks run in order and the first that fails ends the load: a write past the table, a
// refusal, a wrong version or kind, an empty slot. Only a table that passes them all is remembered
// for recheckTable.
bool Connection::init() {
    // The whole block gets the guard byte first and then the table alone is zeroed, so a slot the
    // library leaves untouched reads as null and not as a pointer made of guard bytes.
    memset(g_tableBlock, kGuardByte, sizeof g_tableBlock);
    auto *table = reinterpret_cast<ClientAuthFunctionTable *>(g_tableBlock);
    memset(table, 0, sizeof *table);
    qelvux::host::ErrorText error;
    begin(CLIENT_AUTH_ENTRY_POINT_NAME);
    int32_t code = qelvux::host::callEntryPoint(plugin_, table, captureLog, &error);
    Step step = pluginStep(CLIENT_AUTH_ENTRY_POINT_NAME,
                           "interface version " + std::to_string(CLIENT_AUTH_INTERFACE_VERSION),
                           code, error);
    // Later calls go through this copy, so a change the library makes to the block afterwards does
    // not alter which functions are called.
    memcpy(&plugin_.ops, table, sizeof plugin_.ops);
    step.notes.push_back("table version " + std::to_string(plugin_.ops.tableVersion) +
                         ", plug-in kind " + std::to_string(plugin_.ops.pluginKind));
    size_t overrun = tableOverrun();
    sendStep(step);
    // Comes before the look at the code, so an overrun is reported even when the entry point also
    // refused. The step has already gone out, which puts the fault after it.
    if (overrun > 0) {
        sendText(WireTag::kFault, CLIENT_AUTH_ENTRY_POINT_NAME " wrote up to " +
                                      bytesCount(overrun) + " past the table's fifteen slots");
        return false;
    }
    if (code != PLUGIN_OK) {
        std::string text = "cannot load the plug-in: " + request_.pluginPath +
                           ": " CLIENT_AUTH_ENTRY_POINT_NAME " refused interface version " +
                           std::to_string(CLIENT_AUTH_INTERFACE_VERSION) + ": " +
                           pluginCodeText(code);
        if (step.hasErrorText) {
            text += ": \"" + step.errorText + "\"";
        }
        sendText(WireTag::kLoadFailed, text);
        return false;
    }
    if (plugin_.ops.tableVersion != CLIENT_AUTH_TABLE_VERSION ||
        plugin_.ops.pluginKind != CLIENT_AUTH_PLUGIN_KIND) {
        sendText(WireTag::kFault,
                 "it filled in table version " + std::to_string(plugin_.ops.tableVersion) +
                     " and plug-in kind " + std::to_string(plugin_.ops.pluginKind) +
                     "; a host takes only version " + std::to_string(CLIENT_AUTH_TABLE_VERSION) +
                     ", kind " + std::to_string(CLIENT_AUTH_PLUGIN_KIND));
        return false;
    }
    if (const char *slot = qelvux::host::emptyOperationSlot(plugin_.ops)) {
        sendText(WireTag::kLoadFailed, "cannot use the plug-in: it left the table's slot for " +
                                           std::string(slot) + " empty");
        return false;
    }
    tableTaken_ = true;
    // Taken from the block and not from plugin_.ops, as the block is what recheckTable compares.
    memcpy(&tableSeen_, g_tableBlock, sizeof tableSeen_);
    return true;
}

// Does nothing unless init accepted the table, since before that there is no good state to compare
// with.
void Connection::recheckTable(const char *when) {
    if (!tableTaken_ || tableChangeSaid_) {
        return;
    }
    // Compares raw bytes, padding included; both sides come from the same block, so they differ
    // only if something wrote to it.
    bool changed = memcmp(g_tableBlock, &tableSeen_, sizeof tableSeen_) != 0;
    size_t overrun = tableOverrun();
    if (!changed && overrun == 0) {
        return;
    }
    tableChangeSaid_ = true;
    std::string what = changed ? "the table it filled in had changed" : "";
    if (overrun > 0) {
        what += std::string(changed ? ", and " : "") + "up to " + bytesCount(overrun) +
                " past its fifteen slots had been written";
    }
    sendText(WireTag::kFault, what + " " + when);
}

void Connection::unload() {
    // Covers a load that failed to open and a second call, as loaded_ is cleared below.
    if (!loaded_) {
        return;
    }
    begin("the library's unload (its finalisers run)");
    qelvux::host::unloadPlugin(&plugin_);
    endCallLog();
    loaded_ = false;
}

}  // namespace qelvux::authhost
