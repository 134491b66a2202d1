/*
 * Keeps one-shot timers in a per-thread list sorted by due time, and derives the start-up, UTC and
 * local-time clocks from one monotonic counter. Setting a timer inserts it at its place; nothing
 * runs until the owning thread calls TimerRunDue, which takes entries from the front, while
 * TimerTimeToNext tells that thread how long it may wait. The lists are thread-local and need no
 * lock, but the clock offsets are shared and guarded by g_clockLock. The device must be started
 * and the thread must have its list from TimerListCreate before a timer can be set.
 */
#include "launcher/core/timers/timers.h"

#include <atomic>
#include <cstring>

#include "launcher/core/errors/errors.h"
#include "launcher/core/memory/heap.h"
#include "launcher/core/threads/threads.h"
#include "launcher/host/host_clock.h"
#include "launcher/host/host_thread.h"

namespace k7q {
namespace {

struct TimerEntry {
    int64_t due;  // milliseconds on the start-up clock
    K7qTimerCallback callback;
    void* userData;
};

// Ascending due order, no gaps.
struct TimerList {
    TimerEntry entries[K7Q_TIMER_MAX_ACTIVE];
    uint8_t count;
};

// Answer for an empty list, and also the ceiling for a wait too long for 32 bits: with 3000000000
// ms left, TimerTimeToNext returns 2147483647.
constexpr int32_t kNoTimer = 2147483647;
constexpr int64_t kLocalOffsetRefreshMs = 1000;

thread_local TimerList* t_list = nullptr;

std::atomic<bool> g_timersRunning{false};
std::atomic<int64_t> g_startRef{0};
// Written under g_clockLock and not reset by a stop, so k7qTimerGetMs still counts from the first
// start after the device is restarted.
bool g_startRefTaken = false;

host::PlainLock g_clockLock;  // guards the lazily computed offsets
bool g_utcKnown = false;
int64_t g_utcOffset = 0;
bool g_localKnown = false;
int64_t g_localOffset = 0;
int64_t g_localComputedAt = 0;
std::atomic<bool> g_exactLocalOffset{false};

void TimerError(int32_t code, int32_t priority, const char* format = nullptr, int value = 0) {
    if (format)
        ErrorSetDetail(format, value);
    else
        ErrorSetDetail(nullptr);
    ErrorSet(K7Q_DEVICE_TIMER, code, priority);
}

// Removes entry i; later entries move down and the freed last entry is zeroed.
void RemoveAt(TimerList* list, int i) {
    // The list must not be empty and i must be a used index. With four entries and i = 1, last is
    // 3 and two entries move down; removing the last entry moves nothing.
    const int last = list->count - 1;
    if (i < last)
        std::memmove(&list->entries[i], &list->entries[i + 1], sizeof(TimerEntry) * (last - i));
    list->entries[last] = TimerEntry{};
    --list->count;
}

// A timer is identified by the pair of callback and user data, so one callback may have several
// timers with different data.
int FindTimer(const TimerList* list, K7qTimerCallback callback, void* userData) {
    for (int i = 0; i < list->count; ++i)
        if (list->entries[i].callback == callback && list->entries[i].userData == userData)
            return i;
    return -1;
}

void ClearClockState() {
    host::PlainGuard guard(g_clockLock);
    g_utcKnown = false;
    g_utcOffset = 0;
    g_localKnown = false;
    g_localOffset = 0;
    g_localComputedAt = 0;
}

}  // namespace

int64_t PerfCounterMs() { return host::ClockMonotonicNs() / 1000000; }
int64_t HighResTimerNs() { return host::ClockMonotonicNs(); }

int64_t k7qTimerGetMs() { return PerfCounterMs() - g_startRef.load(std::memory_order_relaxed); }
int64_t k7qTimerGetUST() { return k7qTimerGetMs(); }

int64_t k7qTimerGetUTC() {
    const int64_t counter = PerfCounterMs();
    host::PlainGuard guard(g_clockLock);
    if (!g_utcKnown) {
        // Fixed once: UTC then runs with the monotonic counter, exact to the second.
        const int64_t hostSeconds = host::ClockRealtimeNs() / 1000000000;
        // With the counter at 12345 ms and the host at second 1000 this gives (1000 - 12) * 1000 =
        // 988000, and the result is 1000345: the second is the host's, the milliseconds are the
        // counter's.
        g_utcOffset = (hostSeconds - counter / 1000) * 1000;
        g_utcKnown = true;
    }
    return counter + g_utcOffset;
}

int64_t k7qTimerGetLocaltimeOffset(const int64_t* utcMs) {
    if (utcMs && g_exactLocalOffset) {
        int64_t seconds = *utcMs / 1000;
        // Division truncates towards zero, but times before 1970 must round down: -1500 ms becomes
        // second -2, not -1.
        if (*utcMs < 0 && *utcMs % 1000) --seconds;
        return host::ClockLocalOffsetSeconds(seconds) * 1000;
    }
    // Without a time, or for an older loader version, utcMs is ignored and the offset of the
    // present moment is answered from a cache. An offset exactly 1000 ms old still serves.
    const int64_t now = k7qTimerGetMs();
    host::PlainGuard guard(g_clockLock);
    if (!g_localKnown || now - g_localComputedAt > kLocalOffsetRefreshMs) {
        g_localOffset = host::ClockLocalOffsetSeconds(host::ClockRealtimeNs() / 1000000000) * 1000;
        g_localComputedAt = now;
        g_localKnown = true;
    }
    return g_localOffset;
}

void TimerSetAppLoaderVersion(int32_t major, int32_t minor) {
    g_exactLocalOffset = major > 4 || (major == 4 && minor >= 33);
}

int32_t k7qTimerGetInt(int32_t property) {
    if (property == K7Q_TIMER_RESERVED_0) return 1;
    TimerError(K7Q_TIMER_ERR_PARAM, 1);
    return -1;
}

int32_t k7qTimerGetError() { return ErrorTake(K7Q_DEVICE_TIMER); }
const char* k7qTimerGetErrorString() { return ErrorGetText(K7Q_DEVICE_TIMER); }

int32_t k7qTimerSetTimer(uint32_t ms, K7qTimerCallback callback, void* userData) {
    TimerList* list = t_list;
    if (!g_timersRunning || !list) {
        TimerError(K7Q_TIMER_ERR_UNAVAIL, 1);
        return 1;
    }
    const int existing = FindTimer(list, callback, userData);
    // Setting the same pair again replaces the old timer. Removing it before the count check lets
    // a full list accept the replacement.
    if (existing >= 0) RemoveAt(list, existing);
    if (!callback) {
        TimerError(K7Q_TIMER_ERR_PARAM, 1, "Null function ptr");
        return 1;
    }
    if (list->count >= K7Q_TIMER_MAX_ACTIVE) {
        TimerError(K7Q_TIMER_ERR_TOO_MANY, 1, "Maximum number of active timers reached (%d)",
                   K7Q_TIMER_MAX_ACTIVE);
        return 1;
    }
    const int64_t due = k7qTimerGetMs() + static_cast<int64_t>(ms);
    // After every entry due at the same time or earlier: equal times run in setting order.
    int at = list->count;
    while (at > 0 && list->entries[at - 1].due > due) --at;
    // With dues 10, 20, 20, 30 and a new 20, the search stops at index 3 and just the 30 moves up.
    if (at < list->count)
        std::memmove(&list->entries[at + 1], &list->entries[at],
                     sizeof(TimerEntry) * (list->count - at));
    list->entries[at] = TimerEntry{due, callback, userData};
    ++list->count;
    return 0;
}

int32_t k7qTimerCancelTimer(K7qTimerCallback callback, void* userData) {
    TimerList* list = t_list;
    if (!g_timersRunning || !list) {
        TimerError(K7Q_TIMER_ERR_UNAVAIL, 1);
        return 1;
    }
    if (!callback) {
        TimerError(K7Q_TIMER_ERR_PARAM, 1, "Null function ptr");
        return 1;
    }
    const int i = FindTimer(list, callback, userData);
    if (i < 0) {
        TimerError(K7Q_TIMER_ERR_NOT_FOUND, 1);
        return 1;
    }
    RemoveAt(list, i);
    return 0;
}

void TimerRunDue(int64_t now) {
    if (!g_timersRunning) return;
    for (;;) {
        TimerList* list = t_list;  // a callback may end the thread's list
        if (!list || list->count == 0 || list->entries[0].due > now) break;
        // Copied and removed before the call, because the callback may set or cancel timers or
        // free the list, and setting the same pair again must make a new entry.
        const TimerEntry entry = list->entries[0];
        RemoveAt(list, 0);
        const uintptr_t arguments[2] = {0, reinterpret_cast<uintptr_t>(entry.userData)};
        ThreadAppCall(reinterpret_cast<void*>(entry.callback), 2, arguments);
        if (const int32_t id = ThreadIdCurrent()) ThreadWakeScan(id);
        // Timers set by the callback for "now" still count as due in this pass.
        const int64_t current = k7qTimerGetMs();
        if (current > now) now = current;
    }
}

int32_t TimerTimeToNext(int64_t now) {
    if (!g_timersRunning) {
        TimerError(K7Q_TIMER_ERR_UNAVAIL, 1);
        return -1;
    }
    const TimerList* list = t_list;
    if (!list || list->count == 0) return kNoTimer;
    const int64_t left = list->entries[0].due - now;
    if (left <= 0) return 0;
    return left > kNoTimer ? kNoTimer : static_cast<int32_t>(left);
}

bool TimerListCreate() {
    // A second call on the same thread keeps the existing list and its timers.
    if (t_list) return true;
    void* block = OsMallocChecked(sizeof(TimerList), true);
    if (!block) return false;
    std::memset(block, 0, sizeof(TimerList));
    t_list = static_cast<TimerList*>(block);
    return true;
}

void TimerListFree() {
    OsFree(t_list);
    t_list = nullptr;
}

int TimerDeviceStart() {
    ClearClockState();
    {
        host::PlainGuard guard(g_clockLock);
        if (!g_startRefTaken) {
            g_startRef = PerfCounterMs();
            g_startRefTaken = true;
        }
    }
    if (!TimerListCreate()) return 1;
    // Reached only once the list exists, so a failed allocation does not turn the device on.
    g_timersRunning = true;
    return 0;
}

void TimerDeviceStop() {
    // Frees the calling thread's list alone; other threads free theirs with their own
    // TimerListFree.
    TimerListFree();
    g_timersRunning = false;
    ClearClockState();
}

bool TimerDeviceRunning() { return g_timersRunning; }

const void* const* HighResTimerTable(size_t* slots) {
    static const void* const table[] = {reinterpret_cast<const void*>(&HighResTimerNs)};
    if (slots) *slots = 1;
    return table;
}

}  // namespace k7q
