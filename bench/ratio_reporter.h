// SPDX-License-Identifier: Apache-2.0
// ratio_reporter.h - prints Google Benchmark's usual output and, at the end, the summary tables:
// the median plug-in/floor ratio of every case and the thread scaling.
#ifndef QELVUX_BENCH_RATIO_REPORTER_H
#define QELVUX_BENCH_RATIO_REPORTER_H

#include <benchmark/benchmark.h>

#include <stdint.h>

#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace qelvux::bench {

enum class Section { kHandshake, kSize, kOperation, kScaling };

// Which row of which table a registered benchmark fills. Every benchmark measures its sides
// itself and reports them as counters (paired_runner.h).
struct BenchmarkRole {
    Section section;
    std::string row;
    int32_t secretLen;  // what the pictures plot a connection against; -1 for an operation
};

void describeRole(const std::string &name, const BenchmarkRole &role);

// Registers fn(state) under name and tells the reporter its role.
template <typename Fn>
benchmark::internal::Benchmark *registerRole(const std::string &name, const BenchmarkRole &role,
                                             Fn fn) {
    describeRole(name, role);
    return benchmark::RegisterBenchmark(name.c_str(), fn);
}

// The targets the summary checks.
inline constexpr double kMaxRatio = 1.10;
inline constexpr double kMinFourThreadSpeedup = 3.6;

class RatioReporter : public benchmark::BenchmarkReporter {
  public:
    RatioReporter();
    bool ReportContext(const Context &context) override;
    void ReportRuns(const std::vector<Run> &runs) override;
    void Finalize() override;

    // One line per benchmark, thread count and measure: its median over this run's repetitions.
    void writeMedians(std::ostream &out) const;
    // Takes another run's medians as repetitions, so that the tables show the median over runs.
    bool readMedians(std::istream &in);
    // The summary tables; over says what the medians are taken over.
    void printSummary(std::ostream &out, const std::string &over) const;
    // The pictures' data, for gnuplot: size.dat (secret bytes, then plug-in, floor and interface
    // ns per connection) and threads.dat (one block per case: threads, then the plug-in's and the
    // floor's connections per second on each thread). False when a file cannot be written.
    bool writePlotData(const std::string &directory) const;

  private:
    // Values of one measure over the repetitions.
    struct Series {
        std::vector<double> repetitions;
        double medianAggregate = -1;  // when only aggregates were reported
    };
    struct Samples {
        std::map<std::string, Series> measures;  // "real_ns" or a counter's name
        std::string error;
    };
    using Key = std::pair<std::string, int64_t>;  // registered name, threads

    double median(const Key &key, const std::string &measure) const;
    void printPairedTable(Section section, const std::string &title, const char *rowHeading,
                          std::ostream &out) const;
    void printScaling(const std::string &over, std::ostream &out) const;

    benchmark::BenchmarkReporter *display_;
    std::map<Key, Samples> samples_;
};

}  // namespace qelvux::bench

#endif  // QELVUX_BENCH_RATIO_REPORTER_H
