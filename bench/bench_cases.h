// bench_cases.h - the connections the benchmarks measure and the registration of each group.
#ifndef QELVUX_BENCH_BENCH_CASES_H
#define QELVUX_BENCH_BENCH_CASES_H

#include <string>
#include <vector>

#include "connection_input.h"

namespace qelvux::bench {

// Every credential kind at the sizes that matter, with and without mutual authentication.
const std::vector<ConnectionInput> &handshakeInputs();

// "user ID 8, password 16, mutual"
std::string describe(const HandshakeCase &shape);

void registerHandshakeBenchmarks();
void registerScalingBenchmarks();
void registerOperationBenchmarks();

}  // namespace qelvux::bench

#endif  // QELVUX_BENCH_BENCH_CASES_H
