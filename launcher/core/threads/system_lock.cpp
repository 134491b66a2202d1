/*
 * Keeps one global re-entrant mutex and the brackets that take and release it around API calls and
 * application callbacks. While thunks are off, or before the lock is created, ActiveLock gives
 * null and acquiring, releasing and the ownership query do nothing. Taking the lock for a call is
 * also the point where a pending cancellation of the calling thread is acted on.
 */
#include "launcher/core/threads/system_lock.h"

#include <atomic>

#include "launcher/core/threads/thread_record.h"
#include "launcher/host/host_thread.h"

namespace k7q {
namespace {

// A mutex of the thread core, re-entrant for its owner, taken without limit.
std::atomic<host::Mutex*> g_lock{nullptr};
std::atomic<bool> g_thunksOff{false};
std::atomic<ThreadCancelHandler> g_cancelHandler{nullptr};

host::Mutex* ActiveLock() {
    return g_thunksOff.load(std::memory_order_relaxed) ? nullptr
                                                       : g_lock.load(std::memory_order_acquire);
}

}  // namespace

void SystemLockCreate() {
    if (g_lock.load()) return;
    g_lock.store(new host::Mutex());
}
void SystemLockDestroy() {
    // The pointer is swapped out before the mutex is closed, so that later calls find no lock.
    if (host::Mutex* lock = g_lock.exchange(nullptr)) {
        lock->Close();
        delete lock;
    }
}
void SystemLockAcquire() {
    if (host::Mutex* lock = ActiveLock()) lock->Lock(-1);
}
void SystemLockRelease() {
    if (host::Mutex* lock = ActiveLock()) lock->Unlock();
}
void SystemLockSetThunksOff(bool off) { g_thunksOff = off; }
bool SystemLockThunksOff() { return g_thunksOff; }
bool SystemLockHeldByCaller() {
    host::Mutex* lock = ActiveLock();
    return lock && lock->OwnedByCaller();
}

void CallBracketSetCancelHandler(ThreadCancelHandler handler) { g_cancelHandler = handler; }

void k7qDeviceLoaderCallStart(bool takeLock, const void* function) {
    CallBracketStart(ThreadRecordGet(), takeLock, function);
}

void k7qDeviceLoaderCallDone(bool releaseLock, const void*) { CallBracketDone(ThreadRecordGet(), releaseLock); }

void CallBracketLock(ThreadRecord* record) {
    SystemLockAcquire();
    if (record && record->cancelPending && !record->cancelActed) {
        // Set before the handler runs, because the handler may end the thread and locked calls
        // made on that way must not start the cancellation again.
        record->cancelActed = true;
        if (ThreadCancelHandler handler = g_cancelHandler.load()) handler();
    }
}

void CallbackBracketBegin() { SystemLockRelease(); }
void CallbackBracketEnd() { SystemLockAcquire(); }

}  // namespace k7q
