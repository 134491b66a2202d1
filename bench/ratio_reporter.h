// Every benchmark compares against a reference measured in the same run: this reporter keeps
// the wall and processor time per iteration of each run, so that main can print the ratios
// after the table (processor time is the steadier on a loaded machine).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> nsPerIteration;
    std::map<std::string, double> cpuNsPerIteration;
    // Each run's user counters by name, as the table shows them.
    std::map<std::string, std::map<std::string, double>> counters;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.iterations > 0) {
                const double n = static_cast<double>(run.iterations);
                nsPerIteration[run.benchmark_name()] = run.real_accumulated_time * 1e9 / n;
                cpuNsPerIteration[run.benchmark_name()] = run.cpu_accumulated_time * 1e9 / n;
                for (const auto& [key, counter] : run.counters) counters[run.benchmark_name()][key] = counter.value;
            }
        ConsoleReporter::ReportRuns(runs);
    }

    bool Has(const char* name) const { return nsPerIteration.count(name) && nsPerIteration.at(name) > 0; }
    bool Has(const std::string& name) const { return Has(name.c_str()); }

    // "name  t ns  vs reference  t ns  ratio r  (cpu c)" with r = wall time of name / wall time
    // of reference, c the same of processor times.
    // With --benchmark_repetitions and only the aggregates reported, the medians.
    void PrintTimeRatio(const char* name, const char* reference) const {
        const std::string n = Has(name) ? name : std::string(name) + "_median";
        const std::string r = Has(reference) ? reference : std::string(reference) + "_median";
        if (!Has(n) || !Has(r)) return;
        double a = nsPerIteration.at(n), b = nsPerIteration.at(r);
        double ca = cpuNsPerIteration.at(n), cb = cpuNsPerIteration.at(r);
        std::printf("%-28s %9.2f ns  vs %-20s %9.2f ns  ratio %.2f  (cpu %.2f)\n", name, a, reference, b, a / b,
                    cb > 0 ? ca / cb : 0.0);
    }

    // "name  v unit  vs reference  v unit  ratio r" of a counter both runs set.
    void PrintCounterRatio(const char* name, const char* reference, const char* counter, const char* unit) const {
        const auto value = [&](const std::string& run) {
            const auto found = counters.find(Has(run) ? run : run + "_median");
            if (found == counters.end() || !found->second.count(counter)) return 0.0;
            return found->second.at(counter);
        };
        const double a = value(name), b = value(reference);
        if (a > 0 && b > 0)
            std::printf("%-28s %9.1f %s  vs %-20s %9.1f %s  ratio %.2f\n", name, a, unit, reference, b, unit, a / b);
    }

    // "name  counter v  vs reference v  ratio r" of two counters of one run.
    void PrintCountersRatio(const std::string& name, const char* counter, const char* reference) const {
        const auto found = counters.find(name);
        if (found == counters.end() || !found->second.count(counter) || !found->second.count(reference)) return;
        const double a = found->second.at(counter), b = found->second.at(reference);
        if (b > 0) std::printf("%-28s %s %.3f  vs %s %.3f  ratio %.2f\n", name.c_str(), counter, a, reference, b, a / b);
    }

    // Growth of "name/size" over the sizes: processor time per unit at each size against that
    // at the first (linear growth: about 1 at every size).
    template <typename Sizes>
    void PrintGrowth(const char* name, const Sizes& sizes, const char* unit) const {
        double first = 0;
        for (const auto size : sizes) {
            std::string n = std::string(name) + "/" + std::to_string(size);
            if (!Has(n)) n += "_median";
            if (!Has(n)) return;
            const double per = cpuNsPerIteration.at(n) / double(size);
            if (first == 0) first = per;
            std::printf("%-28s %9.2f ns per %s  against the smallest %.2f\n", n.c_str(), per, unit, per / first);
        }
    }

    // The growth per unit from the first size to the last of name against that of reference:
    // "name growth g  vs reference growth h  ratio g / h".
    template <typename Sizes>
    void PrintGrowthRatio(const char* name, const char* reference, const Sizes& sizes, const char* unit) const {
        const auto growth = [&](const char* of) {
            double first = 0, last = 0;
            for (const auto size : sizes) {
                std::string n = std::string(of) + "/" + std::to_string(size);
                if (!Has(n)) n += "_median";
                if (!Has(n)) return 0.0;
                last = cpuNsPerIteration.at(n) / double(size);
                if (first == 0) first = last;
            }
            return first > 0 ? last / first : 0.0;
        };
        const double a = growth(name), b = growth(reference);
        if (a > 0 && b > 0)
            std::printf("%-28s growth per %s %.2f  vs %s growth %.2f  ratio %.2f\n", name, unit, a, reference, b, a / b);
    }

    // Programs measured in interleaved rounds (A B A B ..., the caller leaves out its warm-up
    // round): "name  median (min-max) unit  vs reference  median (min-max)  ratio r (rounds
    // p-q)", r the ratio of the medians, p and q the least and greatest ratio of one round.
    static void PrintRoundsRatio(const char* name, const std::vector<double>& a, const char* reference,
                                 const std::vector<double>& b, const char* unit) {
        if (a.empty() || a.size() != b.size()) return;
        const auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            const size_t n = v.size();
            return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
        };
        std::vector<double> ratios;
        for (size_t i = 0; i < a.size(); ++i) ratios.push_back(b[i] > 0 ? a[i] / b[i] : 0.0);
        const auto [aLow, aHigh] = std::minmax_element(a.begin(), a.end());
        const auto [bLow, bHigh] = std::minmax_element(b.begin(), b.end());
        const auto [rLow, rHigh] = std::minmax_element(ratios.begin(), ratios.end());
        const double ma = median(a), mb = median(b);
        std::printf("%-20s %8.3f (%.3f-%.3f) %s  vs %-18s %8.3f (%.3f-%.3f)  ratio %.2f (rounds %.2f-%.2f, %zu)\n", name,
                    ma, *aLow, *aHigh, unit, reference, mb, *bLow, *bHigh, mb > 0 ? ma / mb : 0.0, *rLow, *rHigh,
                    a.size());
    }
};
