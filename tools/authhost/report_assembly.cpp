// SPDX-License-Identifier: Apache-2.0
// report_assembly.cpp - everything after the connection's last record is ignored: a library
// that keeps writing after the run cannot add steps to it.
#include "report_assembly.h"

#include "step_wire.h"
#include "text_quote.h"

namespace qelvux::authhost {
namespace {

// Whatever the process says is the library's to forge: no text of it reaches a terminal raw.
std::string safeText(const WireRecord &record) {
    return printableOrQuoted(decodeText(record));
}

void makeSafe(Step *step) {
    step->operation = printableOrQuoted(step->operation);
    step->what = printableOrQuoted(step->what);
    for (std::string &note : step->notes) {
        note = printableOrQuoted(note);
    }
    step->hint = printableOrQuoted(step->hint);
}

bool take(ReportAssembly *assembly, const WireRecord &record) {
    RunReport &report = *assembly->report;
    switch (record.tag) {
        case WireTag::kBegin:
            report.currentCall = safeText(record);
            return true;
        case WireTag::kStep: {
            Step step;
            if (!decodeStep(record, &step)) {
                return false;
            }
            makeSafe(&step);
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
            report.loadFailure = safeText(record);
            return true;
        case WireTag::kFault:
            report.faults.push_back(safeText(record));
            return true;
        case WireTag::kModule: {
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
    // Keeps the incomplete rest in a new block; the old one is wiped as it goes.
    SecretBytes rest(all + offset, total - offset);
    assembly->unread = std::move(rest);
}

}  // namespace qelvux::authhost
