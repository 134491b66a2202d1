/*
 * Answers from the installed source where it supplies the function asked for, otherwise from the
 * system clocks.
 */
#include "launcher/host/host_clock.h"

#include <time.h>

#include <atomic>

namespace k7q::host {
namespace {

std::atomic<const ClockSource*> g_source{nullptr};

int64_t Read(clockid_t clock) {
    timespec ts;
    clock_gettime(clock, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

}  // namespace

// Only the pointer is kept, so the source must outlive every clock call that may still load it.
void ClockSetSource(const ClockSource* source) { g_source.store(source, std::memory_order_release); }

int64_t ClockMonotonicNs() {
    const ClockSource* source = g_source.load(std::memory_order_acquire);
    if (source && source->monotonicNs) return source->monotonicNs();
    return Read(CLOCK_MONOTONIC);
}

int64_t ClockRealtimeNs() {
    const ClockSource* source = g_source.load(std::memory_order_acquire);
    if (source && source->realtimeNs) return source->realtimeNs();
    return Read(CLOCK_REALTIME);
}

int64_t ClockLocalOffsetSeconds(int64_t utcSeconds) {
    time_t t = static_cast<time_t>(utcSeconds);
    tm local;
    // A time that cannot be converted counts as UTC, offset 0.
    if (!localtime_r(&t, &local)) return 0;
    return local.tm_gmtoff;
}

}  // namespace k7q::host
