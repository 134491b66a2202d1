// The per-thread record: allocated zeroed when a thread first enters the system, kept in
// the device core's thread-local slot, freed when the thread leaves.
#pragma once

#include <atomic>
#include <cstdint>

#include "launcher/core/errors/errors.h"

namespace k7q {

namespace host {
class Semaphore;
}
struct AppThreadRecord;

// The thunk trampoline reads directCall and errors.currentApi (offsets fixed there): both
// lead the record, on one cache line.
struct ThreadRecord {
    // Call-bracket state.
    bool directCall;          // launcher worker threads: brackets do nothing
    ThreadErrorState errors;
    std::atomic<bool> cancelPending;  // a cancellation to act on at the next locked call
    bool cancelActed;
    // Yield flags of the device API and the callback code; other threads set wake and read
    // inYieldUntilEvent (under the thread table's lock, which the owner does not take).
    std::atomic<bool> wake;
    std::atomic<bool> inYieldUntilEvent;
    bool inPauseHandler;
    bool inPauseLoop;
    bool savedInYield;
    bool inCallback;          // running application code: the stop protocol never parks it
    host::Semaphore* semaphore;  // the thread's wake-up semaphore (count 0 at creation)
    AppThreadRecord* appThread;  // the thread core's record; null for other OS threads
};

namespace thread_record_detail {
[[gnu::tls_model("initial-exec")]] extern constinit thread_local ThreadRecord* t_record;
}
// Inline: every wrapped call reads it.
inline ThreadRecord* ThreadRecordGet() { return thread_record_detail::t_record; }
void ThreadRecordSet(ThreadRecord* record);

// Allocates and installs a zeroed record with its semaphore for the calling thread (no-op
// when it has one); ThreadRecordRelease frees it and clears the slot.
ThreadRecord* ThreadRecordCreate();
void ThreadRecordRelease();
// A record not installed on the calling thread (the thread core frees a joined thread's).
ThreadRecord* ThreadRecordAllocate();
void ThreadRecordFree(ThreadRecord* record);

// The record's semaphore: wait 0 when signalled, 1 on time-out (0 tries, negative waits
// without limit); post adds one count.
int ThreadRecordWait(ThreadRecord* record, int32_t timeoutMs);
void ThreadRecordPost(ThreadRecord* record);
int32_t ThreadRecordSemCount(const ThreadRecord* record);

// While a launcher thread runs an app callback (a sound channel's, the recording's), system
// API calls that the callback makes run directly on that thread (no stack switch, no lock):
// such a thread may be one that pause, stop and shutdown wait for while they hold the lock.
class CallbackMark {
public:
    CallbackMark() : record_(ThreadRecordGet()) {
        if (record_) {
            saved_ = record_->directCall;
            record_->directCall = true;
        }
    }
    ~CallbackMark() {
        if (record_) record_->directCall = saved_;
    }
    CallbackMark(const CallbackMark&) = delete;
    CallbackMark& operator=(const CallbackMark&) = delete;

private:
    ThreadRecord* record_;
    bool saved_ = false;
};

}  // namespace k7q
