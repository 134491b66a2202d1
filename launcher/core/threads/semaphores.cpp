#include "launcher/core/threads/semaphores.h"

#include <atomic>
#include <new>

#include "launcher/core/errors/errors.h"
#include "launcher/core/threads/os_thread_call.h"
#include "launcher/core/threads/threads.h"
#include "launcher/host/host_thread.h"

namespace k7q {
namespace {

// A slot's semaphore is made on its first use and kept for the life of the process, closed
// while the slot is free, so that an id looked up without the table lock never leads to freed
// memory, even when another thread destroys the semaphore meanwhile.
host::PlainLock g_semTable;  // guards create, destroy and stop
std::atomic<host::Semaphore*> g_sems[K7Q_THREAD_SEM_MAX];
int32_t g_semRotate = 0;

// Out of line, so that the lookups around it inline.
[[gnu::cold, gnu::noinline]] void SemDescriptorError(int32_t id) {
    ErrorSetDetail("Invalid k7qThreadSem descriptor %#lx", static_cast<unsigned long>(id));
    ErrorSet(kThreadErrorDevice, K7Q_THREAD_ERR_PARAM, 2);
}

// The open semaphore of an id, or null.
inline host::Semaphore* LookupSem(int32_t id) {
    const int32_t slot = id - K7Q_THREAD_SEM_ID_FIRST;
    if (slot < 0 || slot >= K7Q_THREAD_SEM_MAX) return nullptr;
    host::Semaphore* sem = g_sems[slot].load(std::memory_order_acquire);
    return sem && !sem->Closed() ? sem : nullptr;
}

}  // namespace

host::Semaphore* ThreadSemCreate(int32_t initialCount) {
    if (initialCount < 0) return nullptr;
    return new (std::nothrow) host::Semaphore(initialCount);
}

void ThreadSemClose(host::Semaphore* sem) {
    if (!sem) return;
    sem->Close();
    sem->Release();
}

int ThreadSemWait(host::Semaphore* sem, int32_t timeoutMs) {
    return sem && sem->Wait(timeoutMs) == host::WaitResult::kTaken ? 0 : 1;
}

int ThreadSemPost(host::Semaphore* sem) { return sem && sem->Post(1) ? 0 : 1; }

int32_t ThreadSemGetCount(host::Semaphore* sem) { return sem ? sem->Count() : 0; }

int32_t k7qThreadSemCreate(int32_t initialCount) {
    if (initialCount < 0) {
        ErrorSetDetail(nullptr);
        ErrorSet(kThreadErrorDevice, K7Q_THREAD_ERR_PARAM, 2);
        return 0;
    }
    host::PlainGuard guard(g_semTable);
    for (int32_t i = 0; i < K7Q_THREAD_SEM_MAX; ++i) {
        const int32_t slot = (g_semRotate + i) % K7Q_THREAD_SEM_MAX;
        host::Semaphore* sem = g_sems[slot].load(std::memory_order_relaxed);
        if (sem && !sem->Closed()) continue;
        if (sem) {
            sem->Reopen(initialCount);
        } else {
            sem = ThreadSemCreate(initialCount);
            if (!sem) return 0;
            g_sems[slot].store(sem, std::memory_order_release);
        }
        g_semRotate = (g_semRotate + 1) % K7Q_THREAD_SEM_MAX;
        return K7Q_THREAD_SEM_ID_FIRST + slot;
    }
    return 0;
}

int32_t k7qThreadSemDestroy(int32_t id) {
    const int32_t slot = id - K7Q_THREAD_SEM_ID_FIRST;
    bool closed = false;
    if (slot >= 0 && slot < K7Q_THREAD_SEM_MAX) {
        host::PlainGuard guard(g_semTable);
        host::Semaphore* sem = g_sems[slot].load(std::memory_order_relaxed);
        if (sem && !sem->Closed()) {
            // Waiters still inside wake up with "not taken".
            sem->Close();
            closed = true;
        }
    }
    if (!closed) {
        SemDescriptorError(id);
        return 1;
    }
    return 0;
}

int32_t k7qThreadSemWait(int32_t id, int32_t timeoutMs) {
    host::Semaphore* sem = LookupSem(id);
    if (!sem) {
        SemDescriptorError(id);
        return 1;
    }
    // A count that is there is taken at once; only a wait is a blocking OS wait.
    const bool stopping = ThreadsStopPending();
    host::WaitResult r = stopping ? host::WaitResult::kTimedOut : sem->Wait(0);
    if (r == host::WaitResult::kTimedOut && (stopping || timeoutMs != 0)) {
        ThreadSetSuspended();
        r = sem->Wait(timeoutMs);
        ThreadSetResumed();
    }
    if (r == host::WaitResult::kClosed) SemDescriptorError(id);
    return r == host::WaitResult::kTaken ? 0 : 1;
}

int32_t k7qThreadSemPost(int32_t id) {
    host::Semaphore* sem = LookupSem(id);
    if (!sem) {
        SemDescriptorError(id);
        return 1;
    }
    return sem->Post(1) ? 0 : 1;
}

int32_t k7qThreadSemGetValue(int32_t id, int32_t* value) {
    host::Semaphore* sem = LookupSem(id);
    if (!sem) {
        SemDescriptorError(id);
        return 1;
    }
    const int32_t count = sem->Count();
    if (!value) {
        ErrorSetDetail(nullptr);
        ErrorSet(kThreadErrorDevice, K7Q_THREAD_ERR_PARAM, 2);
        return 1;
    }
    *value = count;
    return 0;
}

int SemPostById(int32_t id, int32_t count) {
    host::Semaphore* sem = LookupSem(id);
    if (!sem) return 1;
    return sem->Post(count) ? 0 : 1;
}

int ThreadSemWaitUi(int32_t id, int32_t timeoutMs) {
    host::Semaphore* sem = LookupSem(id);
    if (!sem) {
        SemDescriptorError(id);
        return 1;
    }
    return ThreadUiWait(sem, timeoutMs);
}

void SemTableStart() {
    host::PlainGuard guard(g_semTable);
    g_semRotate = 0;
}

void SemTableStop() {
    host::PlainGuard guard(g_semTable);
    for (auto& slot : g_sems)
        if (host::Semaphore* sem = slot.load(std::memory_order_relaxed)) sem->Close();
    g_semRotate = 0;
}

}  // namespace k7q
