// Whether a benchmark program runs at its shortest (scripts/bench --once, which ./test runs):
// cases that set their own minimum time, settle or fixed repeats then keep to one pass.
#pragma once

#include <cstdlib>
#include <cstring>

namespace bench {

inline bool ShortestRun(int argc, char** argv) {
    constexpr char kFlag[] = "--benchmark_min_time=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], kFlag, sizeof kFlag - 1) == 0 && std::atof(argv[i] + sizeof kFlag - 1) < 0.01)
            return true;
    return false;
}

}  // namespace bench
