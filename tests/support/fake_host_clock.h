// A host clock that moves only when the test says so, or by a step at every monotonic read.
// Atomic, since device threads read it too.
#pragma once

#include <atomic>
#include <cstdint>

#include "launcher/host/host_clock.h"

namespace k7q::test {

struct FakeHostClock {
    static inline std::atomic<int64_t> monoNs{0};
    static inline std::atomic<int64_t> realNs{0};
    static inline std::atomic<int64_t> stepNs{0};

    // Puts the clock in the host's place at the counters given; Remove() gives the host's back.
    static void Install(int64_t monoStartNs, int64_t realStartNs, int64_t step = 0) {
        monoNs = monoStartNs;
        realNs = realStartNs;
        stepNs = step;
        static const host::ClockSource source{Mono, Real};
        host::ClockSetSource(&source);
    }
    static void Remove() { host::ClockSetSource(nullptr); }
    // Both counters run on together.
    static void Advance(int64_t ms) {
        monoNs += ms * 1000000;
        realNs += ms * 1000000;
    }

private:
    static int64_t Mono() { return monoNs.fetch_add(stepNs) + stepNs; }
    static int64_t Real() { return realNs; }
};

}  // namespace k7q::test
