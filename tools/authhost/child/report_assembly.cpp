// SPDX-License-Identifier: Apache-2.0
// report_assembly.cpp - everything after the connection's last record is ignored: a library
// that keeps writing after the run cannot add steps to it.
#include "child/report_assembly.h"

#include "child/step_wire.h"

namespace qelvux::authhost {
namespace {

// Whatever the process says is the library's to forge: no text of it is kept longer than
// kMaxLibraryText, cut before any renderer quotes it, so a forged megabyte costs no more than the
// part that is shown; the count is of the bytes the library sent.
std::string capped(std::string text) {
    if (text.size() > kMaxLibraryText) {
        size_t total = text.size();
        text.resize(kMaxLibraryText);
        text += "... (" + std::to_string(total) + " bytes in all)";
    }
    return text;
}

bool take(ReportAssembly *assembly, const WireRecord &record) {
    RunReport &report = *assembly->report;
    switch (record.tag) {
        case WireTag::kBegin:
            report.currentCall = capped(decodeText(record));
            return true;
        case WireTag::kStep: {
            Step step;
            if (!decodeStep(record, &step)) {
                return false;
            }
            forEachText(step, [](std::string &text) { text = capped(std::move(text)); });
            report.steps.push_back(step);
            if (assembly->onStep != nullptr) {
                assembly->onStep(assembly->context, &report);
            }
            return true;
        }
        case WireTag::kToken:
            if (report.hasToken) {
                return false;
            }
            report.hasToken = true;
            report.token.append(record.payload, record.size);
            return true;
        case WireTag::kLoadFailed:
            report.loadFailed = true;
            report.loadFailure = capped(decodeText(record));
            return true;
        case WireTag::kFault:
            if (report.faults.size() < kMaxFaultsKept) {
                report.faults.push_back(capped(decodeText(record)));
            } else {
                ++report.faultsNotKept;
            }
            return true;
        case WireTag::kModule: {
            // A path is at most PATH_MAX; the plug-in needs one other library, not thousands.
            if (record.size > kMaxLibraryText || report.otherModules.size() >= kMaxFaultsKept) {
                return false;
            }
            OtherModule module;
            module.path = decodeText(record);
            report.otherModules.push_back(module);
            return true;
        }
        case WireTag::kDone:
            report.connectionDone = decodeDone(record, &report.finalMajor);
            return report.connectionDone;
    }
    return false;
}

}  // namespace

void feedRecords(ReportAssembly *assembly, const unsigned char *bytes, size_t size) {
    RunReport &report = *assembly->report;
    if (report.reportCorrupt || report.connectionDone || size == 0) {
        return;
    }
    assembly->unread.append(bytes, size);
    const unsigned char *all = assembly->unread.data();
    size_t total = assembly->unread.size();
    size_t offset = 0;
    WireRecord record;
    for (;;) {
        WireParse parse = nextRecord(all, total, &offset, &record);
        if (parse == WireParse::kNeedMore) {
            break;
        }
        if (parse == WireParse::kCorrupt || !take(assembly, record)) {
            report.reportCorrupt = true;
            break;
        }
        if (report.connectionDone) {
            break;
        }
    }
    // Keeps the incomplete rest; it is moved only when a record before it is done, so a long
    // record coming in small reads is copied once, not again on every read.
    if (offset == total) {
        assembly->unread.clear();
    } else if (offset > 0) {
        // The old block is wiped as it goes.
        SecretBytes rest(all + offset, total - offset);
        assembly->unread = std::move(rest);
    }
}

}  // namespace qelvux::authhost
