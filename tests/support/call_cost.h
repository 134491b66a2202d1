// What one call costs: the wall time it took and how far it raised the process's peak
// resident memory. The peak is the process's high-water mark, so a process that was once
// larger hides the call's growth; hostile-input tests run their call early and keep the
// bounds generous for the sanitizer builds.
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <functional>

namespace k7q::test {

struct CallCost {
    double seconds;
    uint64_t peakGrowthBytes;
};

inline uint64_t PeakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return uint64_t(usage.ru_maxrss) * 1024;  // kilobytes on Linux
}

inline CallCost MeasureCall(const std::function<void()>& call) {
    const uint64_t before = PeakResidentBytes();
    const auto start = std::chrono::steady_clock::now();
    call();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return CallCost{took.count(), PeakResidentBytes() - before};
}

inline constexpr uint64_t kMiB = uint64_t(1) << 20;

}  // namespace k7q::test
