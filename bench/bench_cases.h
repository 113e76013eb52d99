// SPDX-License-Identifier: Apache-2.0
// bench_cases.h - the connections the benchmarks and the instruction counts measure, and the
// registration of each benchmark group.
#ifndef QELVUX_BENCH_BENCH_CASES_H
#define QELVUX_BENCH_BENCH_CASES_H

#include <string>
#include <vector>

#include "connection_input.h"

namespace qelvux::bench {

// Every credential kind at the sizes that matter, with and without mutual authentication.
const std::vector<ConnectionInput> &handshakeInputs();

// Access tokens from 0 to 8 KiB: the cost of a connection against the secret's size.
const std::vector<ConnectionInput> &sizeSweepInputs();

// "user ID 8, password 16, mutual"
std::string describe(const HandshakeCase &shape);

// A floor that skipped part of the job would flatter the plug-in: true when both floors write
// the plug-in's token byte for byte in every case. Needs loadLibraries().
bool floorsDoThePluginsJob();

void registerHandshakeBenchmarks();
void registerSizeBenchmarks();
void registerScalingBenchmarks();
void registerOperationBenchmarks();

}  // namespace qelvux::bench

#endif  // QELVUX_BENCH_BENCH_CASES_H
