#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace Bench {

// Times the app's way of doing some work against a reference doing the same work, in rounds: each
// round runs a batch of each, the order alternating from round to round, so load from other work on
// the machine falls on both sides alike. Each round gives a ratio (app time / reference time); the
// median ratio is reported, with the line bench/run collects: "RATIO name value reference".
// A check after each round compares the two sides' results; a failed check fails the benchmark.
class PairedRounds {
public:
    struct Side {
        std::string name;
        std::function<void()> once;
    };

    PairedRounds(std::string name, Side app, Side reference, int rounds = 15)
        : name_(std::move(name)), app_(std::move(app)), reference_(std::move(reference)), rounds_(rounds) {}

    // Returns false (and says why) when a check fails.
    bool Run(const std::function<bool(std::string&)>& check) {
        const int batch = BatchFor(std::chrono::milliseconds(40));
        for (int round = 0; round < rounds_; ++round) {
            double app = 0;
            double reference = 0;
            if (round % 2 == 0) {
                app = Time(app_, batch);
                reference = Time(reference_, batch);
            } else {
                reference = Time(reference_, batch);
                app = Time(app_, batch);
            }
            appMicros_.push_back(app / batch * 1e6);
            referenceMicros_.push_back(reference / batch * 1e6);
            ratios_.push_back(app / reference);
            if (std::string why; !check(why)) {
                std::printf("%s: the results differ: %s\n", name_.c_str(), why.c_str());
                std::printf("RATIO %s n/a %s (results differ)\n", name_.c_str(), reference_.name.c_str());
                return false;
            }
        }
        Report(batch);
        return true;
    }

private:
    static double Time(const Side& side, int batch) {
        const auto begin = std::chrono::steady_clock::now();
        for (int i = 0; i < batch; ++i) {
            side.once();
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }

    // Enough calls for the slower side to take about the given time per round.
    int BatchFor(std::chrono::duration<double> target) const {
        int batch = 1;
        for (;;) {
            const double slower = std::max(Time(app_, batch), Time(reference_, batch));
            if (slower >= target.count() / 4 || batch >= (1 << 24)) {
                return std::max(1, static_cast<int>(batch * target.count() / std::max(slower, 1e-9)));
            }
            batch *= 4;
        }
    }

    static double Median(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const std::size_t middle = values.size() / 2;
        return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    }

    void Report(int batch) const {
        const auto [low, high] = std::minmax_element(ratios_.begin(), ratios_.end());
        std::printf(
            "%-34s %s %10.3f us  %s %10.3f us  ratio %.3f (rounds %.3f-%.3f, %d rounds of %d calls)\n",
            name_.c_str(), app_.name.c_str(), Median(appMicros_), reference_.name.c_str(),
            Median(referenceMicros_), Median(ratios_), *low, *high, rounds_, batch);
        std::printf("RATIO %s %.3f %s\n", name_.c_str(), Median(ratios_), reference_.name.c_str());
    }

    std::string name_;
    Side app_;
    Side reference_;
    int rounds_;
    std::vector<double> appMicros_;
    std::vector<double> referenceMicros_;
    std::vector<double> ratios_;
};

}  // namespace Bench
