#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace Bench {

// Runs the registered benchmarks and prints, for each pair named (ours, reference), the ratio of
// their times per iteration as the line bench/run collects: "RATIO name value reference".
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatio(const std::string& name, const std::string& ours, const std::string& reference) const {
        const auto mine = times_.find(ours);
        const auto theirs = times_.find(reference);
        if (mine == times_.end() || theirs == times_.end() || theirs->second <= 0) {
            std::printf("RATIO %s n/a %s\n", name.c_str(), reference.c_str());
            return;
        }
        std::printf("RATIO %s %.3f %s\n", name.c_str(), mine->second / theirs->second, reference.c_str());
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace Bench
