// SPDX-License-Identifier: Apache-2.0
// report_assembly.h - the parent's half of step_wire: records in, the run report out, each
// step handed on as soon as it is complete so that the report streams.
#ifndef AUTHHOST_REPORT_ASSEMBLY_H
#define AUTHHOST_REPORT_ASSEMBLY_H

#include <stddef.h>

#include "model/reports.h"
#include "secret/secret_bytes.h"

namespace qelvux::authhost {

struct ReportAssembly {
    RunReport *report = nullptr;
    // Called after each step is added to report->steps; may be null.
    void (*onStep)(void *context, RunReport *report) = nullptr;
    void *context = nullptr;
    SecretBytes unread;  // the start of a record not yet complete
};

// Takes in bytes as they arrive. After a corrupt record nothing more is believed.
void feedRecords(ReportAssembly *assembly, const unsigned char *bytes, size_t size);

}  // namespace qelvux::authhost

#endif  // AUTHHOST_REPORT_ASSEMBLY_H
