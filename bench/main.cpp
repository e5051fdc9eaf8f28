// Runs the cases, each named <Work>/<who>, and ends with every case's time as a multiple of the first of its work.
// Register ours first, so that a ratio above 1 says how many times as fast we are.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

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
        std::printf("\n%-28s %-24s %14s %8s\n", "work", "who", "microseconds", "ratio");
        for (const Row& row : rows_) {
            const Row& first = *std::find_if(rows_.begin(), rows_.end(), [&](auto& r) { return r.work == row.work; });
            std::printf("%-28s %-24s %14.2f %8.2f\n", row.work.c_str(), row.who.c_str(), row.seconds * 1e6,
                        row.seconds / first.seconds);
        }
    }

    bool failed() const { return failed_; }

private:
    struct Row {
        std::string work;
        std::string who;
        double seconds;
    };

    // Of several repetitions the fastest counts: it is the least disturbed.
    void record(const Run& run) {
        const std::string& name = run.run_name.function_name;
        const size_t slash = name.find('/');
        const Row row{name.substr(0, slash), name.substr(slash + 1),
                      run.real_accumulated_time / static_cast<double>(run.iterations)};
        for (Row& known : rows_) {
            if (known.work != row.work || known.who != row.who) continue;
            known.seconds = std::min(known.seconds, row.seconds);
            return;
        }
        rows_.push_back(row);
    }

    std::vector<Row> rows_;
    bool failed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
