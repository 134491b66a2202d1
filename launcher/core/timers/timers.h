// Clocks and the per-thread one-shot timers of the k7qTimer family (device 14). A thread's
// timers run only inside its own yields, in due order.
// Calls the thread records and launcher/host's clock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "api/k7q_timer.h"

namespace k7q {

// Subsystem start and stop (device table bit 0x100); start answers 0 or 1.
int TimerDeviceStart();
void TimerDeviceStop();
bool TimerDeviceRunning();

int32_t k7qTimerGetError();
const char* k7qTimerGetErrorString();
int64_t k7qTimerGetMs();
int64_t k7qTimerGetUST();
int64_t k7qTimerGetUTC();
int64_t k7qTimerGetLocaltimeOffset(const int64_t* utcMs);
int32_t k7qTimerGetInt(int32_t property);
int32_t k7qTimerSetTimer(uint32_t ms, K7qTimerCallback callback, void* userData);
int32_t k7qTimerCancelTimer(K7qTimerCallback callback, void* userData);

// The raw monotonic counter in milliseconds; k7qTimerGetMs counts from the first start.
int64_t PerfCounterMs();
// The k7qHighResTimer extension's one entry: the counter in nanoseconds.
int64_t HighResTimerNs();
// The extension's table (one entry) and its size in slots.
const void* const* HighResTimerTable(size_t* slots);

// The local-time offset of a given time is exact for applications built for loader 4.33 or
// later; the module loader tells which one runs.
void TimerSetAppLoaderVersion(int32_t major, int32_t minor);

// Yield services: run the calling thread's due timers; milliseconds to its first timer
// (2147483647 when none, 0 when overdue, -1 with UNAVAIL when the device is off).
void TimerRunDue(int64_t now);
int32_t TimerTimeToNext(int64_t now);

// Per-thread lists, created and freed on the owning thread.
bool TimerListCreate();
void TimerListFree();

}  // namespace k7q
