// Every benchmark compares against a reference measured in the same run: this reporter keeps
// the time per iteration of each run, so that main can print the ratios after the table.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> nsPerIteration;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.iterations > 0)
                nsPerIteration[run.benchmark_name()] =
                    run.real_accumulated_time * 1e9 / static_cast<double>(run.iterations);
        ConsoleReporter::ReportRuns(runs);
    }

    bool Has(const char* name) const { return nsPerIteration.count(name) && nsPerIteration.at(name) > 0; }

    // "name  t ns  vs reference  t ns  ratio r" with r = time of name / time of reference.
    void PrintTimeRatio(const char* name, const char* reference) const {
        if (!Has(name) || !Has(reference)) return;
        double a = nsPerIteration.at(name), b = nsPerIteration.at(reference);
        std::printf("%-28s %9.2f ns  vs %-20s %9.2f ns  ratio %.2f\n", name, a, reference, b, a / b);
    }
};
