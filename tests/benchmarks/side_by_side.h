#pragma once
// A program's figure beside its yardstick: the plainest program doing the
// same work. The two run in alternating rounds (A B A B ...), so a shared
// machine that gets busier or quieter during the measurement shifts both
// alike; each round gives one ratio, and the benchmark's row shows the
// median of both figures, the median and the least ratio and the spread of
// the ratios, beside the target:
//
//   SideBySide pair("field sheet, first page", "plain QPainter", 2.0);
//   (a target of 0: the ratio is shown without one)
//   pair.run(state, [&] { return ours(); }, [&] { return plain(); });
//
// Each function returns its figure of one run (milliseconds, or MiB for a
// memory figure). Both run once before the rounds, untimed, so that both
// start warm. The rounds: DIDUD_BENCH_ROUNDS (default 5).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace sidebyside {

inline int Rounds()
{
    const char *text = std::getenv("DIDUD_BENCH_ROUNDS");
    const int rounds = text ? std::atoi(text) : 0;
    return rounds >= 1 ? rounds : 5;
}

inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Milliseconds of one call.
inline double TimeMs(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct Summary {
    double ours = 0;      // median
    double yardstick = 0; // median
    double ratio = 0;     // median of the rounds' ratios
    double ratioMin = 0;
    double ratioMax = 0;
    int rounds = 0;
};

inline Summary Summarise(const std::vector<double> &ours, const std::vector<double> &yardstick)
{
    Summary s;
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.size() && i < yardstick.size(); ++i)
        if (yardstick[i] > 0)
            ratios.push_back(ours[i] / yardstick[i]);
    s.ours = Median(ours);
    s.yardstick = Median(yardstick);
    s.ratio = Median(ratios);
    s.ratioMin = ratios.empty() ? 0 : *std::min_element(ratios.begin(), ratios.end());
    s.ratioMax = ratios.empty() ? 0 : *std::max_element(ratios.begin(), ratios.end());
    s.rounds = int(ratios.size());
    return s;
}

class SideBySide {
public:
    SideBySide(std::string what, std::string yardstick, double target, std::string unit = "ms")
        : what_(std::move(what)), yardstick_(std::move(yardstick)), target_(target), unit_(std::move(unit))
    {
    }

    // Runs the rounds inside one benchmark iteration and reports them. The
    // iteration's own time is the median of ours.
    Summary run(benchmark::State &state, const std::function<double()> &ours,
                const std::function<double()> &yardstick) const
    {
        Summary summary;
        for (auto _ : state) {
            ours();
            yardstick();
            std::vector<double> a, b;
            for (int round = 0; round < Rounds(); ++round) {
                a.push_back(ours());
                b.push_back(yardstick());
            }
            summary = Summarise(a, b);
            state.SetIterationTime(unit_ == "ms" ? summary.ours / 1000.0 : 0.0);
        }
        report(state, summary);
        return summary;
    }

    void report(benchmark::State &state, const Summary &s) const
    {
        state.counters["ours_" + unit_] = s.ours;
        state.counters["yardstick_" + unit_] = s.yardstick;
        state.counters["ratio"] = s.ratio;
        state.counters["ratio_min"] = s.ratioMin;
        state.counters["ratio_max"] = s.ratioMax;
        char target[64] = "no target";
        if (target_ > 0) {
            state.counters["target"] = target_;
            std::snprintf(target, sizeof target, "target <= %.2gx %s", target_, s.ratio <= target_ ? "met" : "NOT MET");
        }
        char line[512];
        std::snprintf(line, sizeof line, "%s %.1f %s vs %s %.1f %s: %.2fx (min %.2fx, spread %.2f-%.2fx, %d rounds A B) %s",
                      what_.c_str(), s.ours, unit_.c_str(), yardstick_.c_str(), s.yardstick, unit_.c_str(),
                      s.ratio, s.ratioMin, s.ratioMin, s.ratioMax, s.rounds, target);
        state.SetLabel(line);
        // Also on its own line, whatever the output format.
        std::fprintf(stderr, "ratio: %s\n", line);
    }

private:
    std::string what_;
    std::string yardstick_;
    double target_;
    std::string unit_;
};

} // namespace sidebyside
