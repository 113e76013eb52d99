// SPDX-License-Identifier: Apache-2.0
// ratio_reporter.cpp - collects each benchmark's repetitions and prints the summary tables.
#include "ratio_reporter.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <set>

#include "paired_runner.h"

namespace qelvux::bench {
namespace {

// Collects the timings Google Benchmark reports, keyed by registered name and thread count, and
// writes their medians as tables, plot data or tab-separated lines. describeRole fills a
// process-wide registry that decides which runs are kept, which table they go to and in what order
// the rows appear, so roles must be registered before results arrive. ReportRuns and readMedians
// both fill samples_, and the output functions read it back through median, where -1 stands for a
// value that is not there. Finalize prints the summary once the display reporter has finished.
constexpr const char *kRealNs = "real_ns";

struct Registered {
    std::string name;
    BenchmarkRole role;
};

// The static is built on first use, so registration works even during static initialisation.
// Adding an entry may move the vector's storage, so a pointer from roleOf holds only until the
// next describeRole.
std::vector<Registered> &registry() {
    static std::vector<Registered> roles;
    return roles;
}

const BenchmarkRole *roleOf(const std::string &name) {
    for (const Registered &entry : registry()) {
        if (entry.name == name) {
            return &entry.role;
        }
    }
    return nullptr;
}

double toNanoseconds(double value, benchmark::TimeUnit unit) {
    switch (unit) {
        case benchmark::kNanosecond:
            return value;
        case benchmark::kMicrosecond:
            return value * 1e3;
        case benchmark::kMillisecond:
            return value * 1e6;
        case benchmark::kSecond:
            return value * 1e9;
    }
    return value;
}

// The buffers of every snprintf here hold the widest value or row; a cut one would only look odd.
std::string format(double value, int decimals) {
    char text[32];
    (void)snprintf(text, sizeof(text), "%.*f", decimals, value);
    return text;
}

// A value that could not be measured shows as "-".
std::string cell(double value, int decimals) {
    return value < 0 ? std::string("-") : format(value, decimals);
}

// A missing measurement arrives as -1 and comes out as -1, so it never turns into a ratio that
// looks real, and zero is never a divisor.
double ratioOf(double numerator, double denominator) {
    return numerator > 0 && denominator > 0 ? numerator / denominator : -1;
}

// Takes a copy because it sorts. The input must not be empty, which the caller checks: for an even
// count the index middle - 1 would wrap around. {3, 1, 2} gives 2 and {4, 1, 3, 2} gives 2.5.
double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

void describeRole(const std::string &name, const BenchmarkRole &role) {
    registry().push_back(Registered{name, role});
}

// The library picks this reporter by its format flag, so the flags must be parsed before this
// constructor runs.
RatioReporter::RatioReporter() : display_(benchmark::CreateDefaultDisplayReporter()) {}

bool RatioReporter::ReportContext(const Context &context) {
    return display_->ReportContext(context);
}

void RatioReporter::ReportRuns(const std::vector<Run> &runs) {
    display_->ReportRuns(runs);
    for (const Run &run : runs) {
        // function_name is the name as registered, without suffixes such as "/manual_time" or
        // "/threads:4", so it matches the registry. Runs without a role are displayed but not
        // collected.
        if (roleOf(run.run_name.function_name) == nullptr) {
            continue;
        }
        Samples &samples = samples_[Key{run.run_name.function_name, run.threads}];
        // One failed repetition is enough: once the error is set, median returns -1 for this name
        // and thread count, whatever the other repetitions measured.
        if (run.error_occurred) {
            samples.error = run.error_message;
            continue;
        }
        // Of the aggregates only the median is kept; mean and deviation would be mistaken for
        // samples. It goes to its own field, because median uses it only when no single
        // repetitions were reported.
        bool repetition = run.run_type == Run::RT_Iteration;
        if (!repetition && run.aggregate_name != "median") {
            continue;
        }
        auto record = [&](const std::string &measure, double value) {
            Series &series = samples.measures[measure];
            if (repetition) {
                series.repetitions.push_back(value);
            } else {
                series.medianAggregate = value;
            }
        };
        // The reported time is in the run's own unit, so 2.5 microseconds is stored as 2500. With
        // manual time it covers a whole iteration, one block of each side, unlike the per-call
        // counters below.
        record(kRealNs, toNanoseconds(run.GetAdjustedRealTime(), run.time_unit));
        for (const auto &[name, counter] : run.counters) {
            record(name, counter.value);
        }
    }
}

double RatioReporter::median(const Key &key, const std::string &measure) const {
    auto found = samples_.find(key);
    if (found == samples_.end() || !found->second.error.empty()) {
        return -1;
    }
    auto series = found->second.measures.find(measure);
    if (series == found->second.measures.end()) {
        return -1;
    }
    const std::vector<double> &values = series->second.repetitions;
    return values.empty() ? series->second.medianAggregate : medianOf(values);
}

void RatioReporter::printPairedTable(Section section, const std::string &title,
                                     const char *rowHeading, std::ostream &out) const {
    std::vector<const Registered *> rows;
    for (const Registered &entry : registry()) {
        // The paired tables show single-thread results only. A failed benchmark has a median of -1
        // and gets no row; printSummary lists its error instead.
        if (entry.role.section == section && median(Key{entry.name, 1}, kPluginNs) > 0) {
            rows.push_back(&entry);
        }
    }
    if (rows.empty()) {
        return;
    }
    char line[200];
    out << "\n" << title << "\n";
    (void)snprintf(line, sizeof(line), "%-54s %10s %9s %7s %13s %10s\n", rowHeading, "plug-in ns",
                   "floor ns", "ratio", "interface ns", "plug-in/if");
    out << line;
    double worst = -1;
    for (const Registered *row : rows) {
        Key key{row->name, 1};
        double ratio = median(key, kRatio);
        // An unmeasured ratio is -1 and cannot raise the maximum.
        worst = std::max(worst, ratio);
        (void)snprintf(line, sizeof(line), "%-54s %10s %9s %7s %13s %10s\n", row->role.row.c_str(),
                       cell(median(key, kPluginNs), 1).c_str(),
                       cell(median(key, kFloorNs), 1).c_str(), cell(ratio, 3).c_str(),
                       cell(median(key, kInterfaceNs), 1).c_str(),
                       cell(median(key, kInterfaceRatio), 3).c_str());
        out << line;
    }
    // The check uses the unrounded ratio, so 1.1004 is printed as 1.100 and still counts as "NOT
    // met".
    out << "highest plug-in/floor ratio " << format(worst, 3) << " (target at most "
        << format(kMaxRatio, 2) << "): " << (worst <= kMaxRatio ? "met" : "NOT met") << "\n";
}

void RatioReporter::printScaling(const std::string &over, std::ostream &out) const {
    for (const Registered &entry : registry()) {
        if (entry.role.section != Section::kScaling) {
            continue;
        }
        std::set<int64_t> threads;
        for (const auto &[key, samples] : samples_) {
            if (key.first == entry.name && samples.error.empty()) {
                threads.insert(key.second);
            }
        }
        if (threads.empty()) {
            continue;
        }
        // These are the baselines of the speed-up columns. If the single-thread run is missing,
        // ratioOf passes the -1 on and those columns show "-".
        double plugin1 = median(Key{entry.name, 1}, kPluginNs);
        double floor1 = median(Key{entry.name, 1}, kFloorNs);
        char line[200];
        out << "\nThread scaling, full handshake, " << entry.role.row
            << " (median ns per handshake on each thread over " << over
            << "; throughput relative to one thread)\n";
        (void)snprintf(line, sizeof(line), "%-8s %12s %16s %10s %10s %14s %7s\n", "threads",
                       "plug-in ns", "per thread vs 1", "speed-up", "floor ns", "floor speed-up",
                       "ratio");
        out << line;
        std::string verdict;
        for (int64_t n : threads) {
            double count = static_cast<double>(n);
            double pluginNs = median(Key{entry.name, n}, kPluginNs);
            double floorNs = median(Key{entry.name, n}, kFloorNs);
            double perThread = ratioOf(plugin1, pluginNs);
            // If a handshake takes 1000 ns on one thread and 1100 ns on each of four, perThread is
            // 0.909 and the speed-up 3.64, just above the target of 3.6.
            double speedup = perThread > 0 ? perThread * count : -1;
            double floorPerThread = ratioOf(floor1, floorNs);
            (void)snprintf(line, sizeof(line), "%-8lld %12s %16s %10s %10s %14s %7s\n",
                           static_cast<long long>(n), cell(pluginNs, 1).c_str(),
                           cell(perThread, 3).c_str(), cell(speedup, 2).c_str(),
                           cell(floorNs, 1).c_str(),
                           cell(floorPerThread > 0 ? floorPerThread * count : -1, 2).c_str(),
                           cell(median(Key{entry.name, n}, kRatio), 3).c_str());
            out << line;
            // The verdict is kept back until the table is complete, and stays empty when there is
            // no four-thread measurement.
            if (n == 4 && speedup > 0) {
                verdict = "4 threads: " + format(speedup, 2) +
                          " times one thread (target at least " + format(kMinFourThreadSpeedup, 1) +
                          " where four cores are free): " +
                          (speedup >= kMinFourThreadSpeedup ? "met" : "NOT met") + "\n";
            }
        }
        out << verdict;
    }
}

void RatioReporter::Finalize() {
    display_->Finalize();
    // A machine-readable display format keeps its stream clean; the summary goes beside it.
    bool console = dynamic_cast<benchmark::ConsoleReporter *>(display_) != nullptr;
    std::ostream &out = console ? display_->GetOutputStream() : display_->GetErrorStream();
    printSummary(out, "the repetitions");
}

void RatioReporter::printSummary(std::ostream &out, const std::string &over) const {
    for (const auto &[key, samples] : samples_) {
        if (!samples.error.empty()) {
            out << "\nERROR in " << key.first << ": " << samples.error << "\n";
        }
    }
    printPairedTable(Section::kHandshake,
                     "Full handshake: credential, name, context, token and every release "
                     "(median ns per handshake and median ratio over " +
                         over + ")",
                     "case", out);
    printPairedTable(Section::kSize,
                     "Full handshake against the size of the access token (median ns per "
                     "handshake and median ratio over " +
                         over + ")",
                     "secret", out);
    // The burst size in this title is plain text and must follow kBurst in operation_bench.cpp.
    printPairedTable(
        Section::kOperation,
        "Operations alone, in bursts of 32 (median ns per call and median ratio over " + over + ")",
        "operation", out);
    printScaling(over, out);
    out.flush();
}

bool RatioReporter::writePlotData(const std::string &directory) const {
    // The stream does not create the directory, so it must exist already.
    std::ofstream size(directory + "/size.dat");
    size << "# secret bytes, then ns per connection: plug-in, floor, interface\n";
    for (const Registered &entry : registry()) {
        if (entry.role.section != Section::kSize) {
            continue;
        }
        Key key{entry.name, 1};
        // A missing median is written as -1 here, not as the "-" of the tables.
        size << entry.role.secretLen << ' ' << median(key, kPluginNs) << ' '
             << median(key, kFloorNs) << ' ' << median(key, kInterfaceNs) << '\n';
    }
    std::ofstream threads(directory + "/threads.dat");
    threads << "# one block per case: threads, then connections per second on each thread: "
               "plug-in, floor\n";
    const char *separator = "";  // gnuplot's blocks are apart by two blank lines
    for (const Registered &entry : registry()) {
        if (entry.role.section != Section::kScaling) {
            continue;
        }
        // gnuplot takes the first line of a block as its title.
        threads << separator << '"' << entry.role.row << "\"\n";
        separator = "\n\n";
        for (const auto &[key, samples] : samples_) {
            if (key.first == entry.name && samples.error.empty()) {
                // Turns ns per connection into connections per second: 2000 ns gives 1e9 / 2000 =
                // 500000.
                threads << key.second << ' ' << ratioOf(1e9, median(key, kPluginNs)) << ' '
                        << ratioOf(1e9, median(key, kFloorNs)) << '\n';
            }
        }
    }
    return static_cast<bool>(size) && static_cast<bool>(threads);
}

// Lines of "name<TAB>threads<TAB>measure<TAB>value"; a failed benchmark has the measure "error"
// and its message as the value.
constexpr const char *kErrorMeasure = "error";

void RatioReporter::writeMedians(std::ostream &out) const {
    char value[32];
    for (const auto &[key, samples] : samples_) {
        if (!samples.error.empty()) {
            // A failed benchmark gets this one line and no measures. The message comes last, so
            // readMedians can take the rest of the line as it is, tabs included.
            out << key.first << '\t' << key.second << '\t' << kErrorMeasure << '\t' << samples.error
                << '\n';
            continue;
        }
        for (const auto &[measure, series] : samples.measures) {
            (void)snprintf(value, sizeof(value), "%.6g", median(key, measure));
            out << key.first << '\t' << key.second << '\t' << measure << '\t' << value << '\n';
        }
    }
}

// Call it once for each run's output: every line adds one repetition, so ratios of 1.05, 1.20 and
// 1.08 from three runs give a median of 1.08. The tables go by the registry, so this process must
// register the same names. When it returns false, the lines read before stay recorded.
bool RatioReporter::readMedians(std::istream &in) {
    std::string line;
    while (std::getline(in, line)) {
        size_t first = line.find('\t');
        size_t second = line.find('\t', first + 1);
        size_t third = line.find('\t', second + 1);
        if (third == std::string::npos) {
            return false;
        }
        // strtoll stops at the tab after the number, so the field need not be cut out first.
        int64_t threads = strtoll(line.c_str() + first + 1, nullptr, 10);
        Samples &samples = samples_[Key{line.substr(0, first), threads}];
        std::string measure = line.substr(second + 1, third - second - 1);
        const char *value = line.c_str() + third + 1;
        if (measure == kErrorMeasure) {
            // An error from a single run hides this benchmark's medians from all the runs read.
            samples.error = value;
        } else {
            samples.measures[measure].repetitions.push_back(strtod(value, nullptr));
        }
    }
    return true;
}

}  // namespace qelvux::bench
