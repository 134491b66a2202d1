// Every benchmark compares against a reference measured in the same run: this reporter keeps
// the wall and processor time per iteration of each run, so that main can print the ratios
// after the table (processor time is the steadier on a loaded machine).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> nsPerIteration;
    std::map<std::string, double> cpuNsPerIteration;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.iterations > 0) {
                const double n = static_cast<double>(run.iterations);
                nsPerIteration[run.benchmark_name()] = run.real_accumulated_time * 1e9 / n;
                cpuNsPerIteration[run.benchmark_name()] = run.cpu_accumulated_time * 1e9 / n;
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
};
