// Rounds of every case in a random order (Google Benchmark's random interleaving), so that a
// change of load while the program runs falls on the code and on its reference alike, and the
// ratios are of the rounds' medians. Used unless the command line asks for repetitions itself
// or the program runs at its shortest (./test):
//   bench::InterleavedRounds rounds(argc, argv);
//   benchmark::Initialize(rounds.Argc(), rounds.Argv());
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "bench/shortest_run.h"

namespace bench {

class InterleavedRounds {
public:
    InterleavedRounds(int argc, char** argv, int rounds = 9, const char* secondsPerRound = "0.1") {
        args_.assign(argv, argv + argc);
        bool repetitions = false, minTime = false;
        for (int i = 1; i < argc; ++i) {
            repetitions = repetitions || std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
            minTime = minTime || std::strncmp(argv[i], "--benchmark_min_time", 20) == 0;
        }
        if (!repetitions && !ShortestRun(argc, argv)) {
            extra_ = {"--benchmark_enable_random_interleaving=true",
                      "--benchmark_repetitions=" + std::to_string(rounds),
                      "--benchmark_report_aggregates_only=true"};
            if (!minTime) extra_.push_back(std::string("--benchmark_min_time=") + secondsPerRound);
            for (std::string& e : extra_) args_.push_back(e.data());
        }
        argc_ = static_cast<int>(args_.size());
        args_.push_back(nullptr);
    }
    InterleavedRounds(const InterleavedRounds&) = delete;
    InterleavedRounds& operator=(const InterleavedRounds&) = delete;

    int* Argc() { return &argc_; }
    char** Argv() { return args_.data(); }

private:
    std::vector<std::string> extra_;
    std::vector<char*> args_;
    int argc_ = 0;
};

}  // namespace bench
