#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

// One side of a comparison: what is timed, and an untimed step that sets up each timed run.
struct Contender {
    std::string name;
    std::function<void()> run;
    std::function<void()> prepare = {};
};

inline double median_of(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Times the first contender (ours) and every floor in turn within each iteration, so that all see the
// same machine state. The benchmark's own time is ours; the floors' medians go to counters <name>_ms,
// the ratios of the medians to x_<name>. With warm_short_runs, a run shorter than 50 ms goes once
// untimed right before its timed run, so it does not pay for the caches the one before it pushed out.
inline void interleave(benchmark::State& state, const std::vector<Contender>& sides, bool warm_short_runs) {
    using Clock = std::chrono::steady_clock;
    constexpr double kWarmBelow = 0.05;
    std::vector<double> last(sides.size(), 0.0);
    std::vector<std::vector<double>> times(sides.size());
    const auto timed = [&](std::size_t i) {
        const Contender& side = sides[i];
        if (warm_short_runs && last[i] < kWarmBelow) {
            if (side.prepare) {
                side.prepare();
            }
            side.run();
        }
        if (side.prepare) {
            side.prepare();
        }
        const auto start = Clock::now();
        side.run();
        last[i] = std::chrono::duration<double>(Clock::now() - start).count();
        times[i].push_back(last[i]);
        return last[i];
    };
    for (auto _ : state) {
        state.SetIterationTime(timed(0));
        for (std::size_t i = 1; i < sides.size(); ++i) {
            timed(i);
        }
    }
    const double ours = median_of(times[0]);
    state.counters["ours_ms"] = ours * 1e3;
    for (std::size_t i = 1; i < sides.size(); ++i) {
        const double floor = median_of(times[i]);
        state.counters[sides[i].name + "_ms"] = floor * 1e3;
        state.counters["x_" + sides[i].name] = floor > 0 ? ours / floor : 0.0;
    }
}
