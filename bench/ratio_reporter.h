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

    // "name  t ns  vs reference  t ns  ratio r  (cpu c)" with r = wall time of name / wall time
    // of reference, c the same of processor times.
    void PrintTimeRatio(const char* name, const char* reference) const {
        if (!Has(name) || !Has(reference)) return;
        double a = nsPerIteration.at(name), b = nsPerIteration.at(reference);
        double ca = cpuNsPerIteration.at(name), cb = cpuNsPerIteration.at(reference);
        std::printf("%-28s %9.2f ns  vs %-20s %9.2f ns  ratio %.2f  (cpu %.2f)\n", name, a, reference, b, a / b,
                    cb > 0 ? ca / cb : 0.0);
    }
};
