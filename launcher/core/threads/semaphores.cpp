#include "launcher/core/threads/semaphores.h"

#include <new>

#include "launcher/core/errors/errors.h"
#include "launcher/core/threads/os_thread_call.h"
#include "launcher/core/threads/threads.h"
#include "launcher/host/host_thread.h"

namespace k7q {
namespace {

host::PlainLock g_semTable;
host::Semaphore* g_sems[K7Q_THREAD_SEM_MAX];
int32_t g_semRotate = 0;

void SemDescriptorError(int32_t id) {
    ErrorSetDetail("Invalid k7qThreadSem descriptor %#lx", static_cast<unsigned long>(id));
    ErrorSet(kThreadErrorDevice, K7Q_THREAD_ERR_PARAM, 2);
}

// The semaphore of an id with a reference for the caller, or null.
host::Semaphore* LookupSem(int32_t id) {
    const int32_t slot = id - K7Q_THREAD_SEM_ID_FIRST;
    if (slot < 0 || slot >= K7Q_THREAD_SEM_MAX) return nullptr;
    host::PlainGuard guard(g_semTable);
    host::Semaphore* sem = g_sems[slot];
    if (sem) sem->Retain();
    return sem;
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
    host::Semaphore* sem = ThreadSemCreate(initialCount);
    if (!sem) return 0;
    host::PlainGuard guard(g_semTable);
    for (int32_t i = 0; i < K7Q_THREAD_SEM_MAX; ++i) {
        const int32_t slot = (g_semRotate + i) % K7Q_THREAD_SEM_MAX;
        if (g_sems[slot]) continue;
        g_semRotate = (g_semRotate + 1) % K7Q_THREAD_SEM_MAX;
        g_sems[slot] = sem;
        return K7Q_THREAD_SEM_ID_FIRST + slot;
    }
    ThreadSemClose(sem);
    return 0;
}

int32_t k7qThreadSemDestroy(int32_t id) {
    const int32_t slot = id - K7Q_THREAD_SEM_ID_FIRST;
    host::Semaphore* sem = nullptr;
    if (slot >= 0 && slot < K7Q_THREAD_SEM_MAX) {
        host::PlainGuard guard(g_semTable);
        sem = g_sems[slot];
        g_sems[slot] = nullptr;
    }
    if (!sem) {
        SemDescriptorError(id);
        return 1;
    }
    // Waiters still inside wake up with "not taken"; the last reference frees it.
    ThreadSemClose(sem);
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
    sem->Release();
    if (r == host::WaitResult::kClosed) SemDescriptorError(id);
    return r == host::WaitResult::kTaken ? 0 : 1;
}

int32_t k7qThreadSemPost(int32_t id) {
    host::Semaphore* sem = LookupSem(id);
    if (!sem) {
        SemDescriptorError(id);
        return 1;
    }
    const bool ok = sem->Post(1);
    sem->Release();
    return ok ? 0 : 1;
}

int32_t k7qThreadSemGetValue(int32_t id, int32_t* value) {
    host::Semaphore* sem = LookupSem(id);
    if (!sem) {
        SemDescriptorError(id);
        return 1;
    }
    const int32_t count = sem->Count();
    sem->Release();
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
    const bool ok = sem->Post(count);
    sem->Release();
    return ok ? 0 : 1;
}

int ThreadSemWaitUi(int32_t id, int32_t timeoutMs) {
    host::Semaphore* sem = LookupSem(id);
    if (!sem) {
        SemDescriptorError(id);
        return 1;
    }
    const int rc = ThreadUiWait(sem, timeoutMs);
    sem->Release();
    return rc;
}

void SemTableStart() {
    host::PlainGuard guard(g_semTable);
    g_semRotate = 0;
}

void SemTableStop() {
    host::PlainGuard guard(g_semTable);
    for (host::Semaphore*& sem : g_sems) {
        ThreadSemClose(sem);
        sem = nullptr;
    }
    g_semRotate = 0;
}

}  // namespace k7q
