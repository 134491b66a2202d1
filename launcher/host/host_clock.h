// The host's clocks: monotonic for timers and durations, real time for dates. Tests may
// install their own source.
#pragma once

#include <cstdint>

namespace k7q::host {

struct ClockSource {
    int64_t (*monotonicNs)();
    int64_t (*realtimeNs)();  // nanoseconds since 1970-01-01 UTC
};

// Null restores the host clocks.
void ClockSetSource(const ClockSource* source);
int64_t ClockMonotonicNs();
int64_t ClockRealtimeNs();
// Local time minus UTC, in seconds, for the given UTC second (time zone and daylight time
// as the host knows them).
int64_t ClockLocalOffsetSeconds(int64_t utcSeconds);

}  // namespace k7q::host
