/*
 * Guards API calls with one recursive lock and brackets each call with bookkeeping in the thread
 * record. The start of a call takes the lock, acts on a pending cancel and notes the function; the
 * end gives the lock back and clears the note. The callback bracket works the other way round,
 * giving up one level of the lock until the callback is over.
 */
#include "launcher/core/system_lock.h"

#include <atomic>
#include <mutex>

#include "launcher/core/thread_record.h"

namespace k7q {
namespace {

std::recursive_mutex g_lock;
std::atomic<bool> g_exists{false};
std::atomic<bool> g_thunksOff{false};
std::atomic<ThreadCancelHandler> g_cancelHandler{nullptr};

// Acquire and release each ask this anew, so neither switch may change between the two, or one
// half of the pair is skipped.
bool LockActive() { return g_exists && !g_thunksOff; }

}  // namespace

void SystemLockCreate() { g_exists = true; }
void SystemLockDestroy() { g_exists = false; }
void SystemLockAcquire() {
    if (LockActive()) g_lock.lock();
}
void SystemLockRelease() {
    if (LockActive()) g_lock.unlock();
}
void SystemLockSetThunksOff(bool off) { g_thunksOff = off; }

void CallBracketSetCancelHandler(ThreadCancelHandler handler) { g_cancelHandler = handler; }

void k7qDeviceLoaderCallStart(bool takeLock, const void* function) {
    ThreadRecord* record = ThreadRecordGet();
    if (record && record->directCall) return;
    if (takeLock) {
        SystemLockAcquire();
        if (record && record->cancelPending && !record->cancelActed) {
            // Set before the handler runs, so API calls made inside the handler don't start it
            // again.
            record->cancelActed = true;
            if (ThreadCancelHandler handler = g_cancelHandler.load()) handler();
        }
    }
    if (record) record->errors.currentApi = function;
}

void k7qDeviceLoaderCallDone(bool releaseLock, const void* function) {
    ThreadRecord* record = ThreadRecordGet();
    if (record && record->directCall) return;
    if (releaseLock) SystemLockRelease();
    if (record) record->errors.currentApi = nullptr;
}

void CallbackBracketBegin() { SystemLockRelease(); }
void CallbackBracketEnd() { SystemLockAcquire(); }

}  // namespace k7q
