// Runs the cases, each named <Work>/<who>, and ends with a table: a row for each work and a column for each side, with
// every peer's time also as a multiple of ours, so that a ratio above 1 says how many times as fast we are. Cases
// named <Work>/zov-<N> measure one work at several sizes; their rows give each size's time as a multiple of the
// smallest, so that growth reads at a glance. A case that does several units of work in each iteration, such as 1,000
// look-ups, says how many in the counter bench::kUnitsPerIteration, and its time is given per unit.
//
// Each case runs three times unless --benchmark_repetitions says otherwise, and the fastest repetition counts: it is
// the least disturbed.

#include "fixtures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr char kRepetitions[] = "--benchmark_repetitions=3";
constexpr const char* kPeers[] = {"zov", "openssl", "boringssl", "gnutls", "mbedtls", "floor"};

// "12.3 µs", "4.56 ms" or "7.89 s".
std::string timeText(double seconds) {
    char text[32];
    if (seconds >= 1) {
        std::snprintf(text, sizeof text, "%.3g s", seconds);
    } else if (seconds >= 1e-3) {
        std::snprintf(text, sizeof text, "%.3g ms", seconds * 1e3);
    } else {
        std::snprintf(text, sizeof text, "%.3g µs", seconds * 1e6);
    }
    return text;
}

// Pads to `width` columns; "µ" takes two bytes and one column.
std::string padded(std::string text, size_t width) {
    const size_t columns = text.size() - static_cast<size_t>(std::count(text.begin(), text.end(), '\xC2'));
    if (columns < width) text.append(width - columns, ' ');
    return text;
}

bool isNumber(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            failed_ |= run.error_occurred;
            if (!run.error_occurred && run.run_type == Run::RT_Iteration) record(run);
        }
    }

    void Finalize() override {
        printPairs();
        printGrowth();
        printCounters();
#ifndef ZOV_BENCH_BORINGSSL
        std::printf("\nBoringSSL's cases were left out: build with BORINGSSL_ROOT to add them.\n");
#endif
    }

    bool failed() const { return failed_; }

private:
    struct Row {
        std::string work;
        std::string who;
        double seconds;
        std::map<std::string, double> counters;
    };

    void record(const Run& run) {
        const std::string& name = run.run_name.function_name;
        const size_t slash = name.find('/');
        Row row{name.substr(0, slash),
                slash == std::string::npos ? "" : name.substr(slash + 1),
                run.real_accumulated_time / static_cast<double>(run.iterations),
                {}};
        // The rates that SetItemsProcessed adds say nothing that the time does not.
        for (const auto& [counter, value] : run.counters) {
            if (counter == bench::kUnitsPerIteration) {
                row.seconds /= value.value;
            } else if (counter != "items_per_second" && counter != "bytes_per_second") {
                row.counters[counter] = value.value;
            }
        }
        for (Row& known : rows_) {
            if (known.work != row.work || known.who != row.who) continue;
            if (row.seconds < known.seconds) known = row;
            return;
        }
        rows_.push_back(row);
    }

    const Row* find(const std::string& work, const std::string& who) const {
        const auto found =
            std::find_if(rows_.begin(), rows_.end(), [&](auto& r) { return r.work == work && r.who == who; });
        return found == rows_.end() ? nullptr : &*found;
    }

    static std::string sizeOf(const Row& row) {
        const size_t dash = row.who.rfind('-');
        return dash == std::string::npos ? "" : row.who.substr(dash + 1);
    }
    static bool sized(const Row& row) { return isNumber(sizeOf(row)); }

    // One row per work that a peer also does. A variant of ours, such as zov-8-threads, has a row of its own. The first
    // column is as wide as the longest name of a work.
    void printPairs() const {
        if (std::all_of(rows_.begin(), rows_.end(), sized)) return;
        int width = 28;
        for (const Row& row : rows_) width = std::max(width, static_cast<int>(row.work.size()));
        std::printf("\n%-*s", width, "work");
        for (const char* peer : kPeers) std::printf(" %-20s", peer);
        std::printf("\n");
        std::vector<std::string> printed;
        for (const Row& row : rows_) {
            if (sized(row) || std::find(printed.begin(), printed.end(), row.work) != printed.end()) continue;
            printed.push_back(row.work);
            const Row* const ours = find(row.work, "zov");
            std::printf("%-*s", width, row.work.c_str());
            for (const char* peer : kPeers) {
                const Row* const cell = find(row.work, peer);
                std::string text = cell ? timeText(cell->seconds) : "";
                if (cell && ours && cell != ours) {
                    char ratio[16];
                    std::snprintf(ratio, sizeof ratio, " (%.3g)", cell->seconds / ours->seconds);
                    text += ratio;
                }
                std::printf(" %s", padded(text, 20).c_str());
            }
            std::printf("\n");
            for (const Row& variant : rows_) {
                if (variant.work != row.work || sized(variant) ||
                    std::find(std::begin(kPeers), std::end(kPeers), variant.who) != std::end(kPeers)) {
                    continue;
                }
                std::printf("%-*s %s", width, ("  " + variant.who).c_str(),
                            padded(timeText(variant.seconds), 20).c_str());
                if (ours) std::printf(" %.3g of zov's time", variant.seconds / ours->seconds);
                std::printf("\n");
            }
        }
    }

    // Grouped by work, smallest first.
    void printGrowth() const {
        std::vector<const Row*> growing;
        for (const Row& row : rows_) {
            if (sized(row)) growing.push_back(&row);
        }
        const auto firstOf = [&](const std::string& work) {
            return std::find_if(rows_.begin(), rows_.end(), [&](auto& r) { return r.work == work; }) - rows_.begin();
        };
        std::stable_sort(growing.begin(), growing.end(), [&](const Row* a, const Row* b) {
            return std::pair(firstOf(a->work), std::stol(sizeOf(*a))) <
                   std::pair(firstOf(b->work), std::stol(sizeOf(*b)));
        });
        bool header = false;
        for (const Row* const entry : growing) {
            const Row& row = *entry;
            if (!header) std::printf("\n%-28s %-16s %-14s %12s\n", "work", "who", "time", "x smallest");
            header = true;
            // The smallest of the same work and side.
            const std::string side = row.who.substr(0, row.who.rfind('-'));
            const Row* smallest = nullptr;
            for (const Row& other : rows_) {
                if (other.work != row.work || !sized(other) || other.who.substr(0, other.who.rfind('-')) != side) {
                    continue;
                }
                if (!smallest || std::stol(sizeOf(other)) < std::stol(sizeOf(*smallest))) smallest = &other;
            }
            std::printf("%-28s %-16s %s %12.2f\n", row.work.c_str(), row.who.c_str(),
                        padded(timeText(row.seconds), 14).c_str(), row.seconds / smallest->seconds);
        }
    }

    void printCounters() const {
        bool header = false;
        for (const Row& row : rows_) {
            for (const auto& [counter, value] : row.counters) {
                if (!header) std::printf("\n%-45s %-12s %10s\n", "counter", "", "value");
                header = true;
                std::printf("%-45s %-12s %10.2f\n", (row.work + "/" + row.who).c_str(), counter.c_str(), value);
            }
        }
    }

    std::vector<Row> rows_;
    bool failed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> arguments(argv, argv + argc);
    const bool repetitionsGiven = std::any_of(arguments.begin(), arguments.end(), [](const char* argument) {
        return std::string_view(argument).starts_with("--benchmark_repetitions");
    });
    std::string repetitions = kRepetitions;
    if (!repetitionsGiven) arguments.insert(arguments.begin() + 1, repetitions.data());
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
