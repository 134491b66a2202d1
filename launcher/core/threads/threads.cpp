/*
 * Runs the table of application threads: creating, joining, detaching and cancelling them, and
 * stopping and resuming the others together. A new thread goes from k7qThreadCreate through
 * StartRoutine, which attaches its per-thread state, to Finish, which drops that state and marks
 * it finished; its slot is freed later by a join, a reap or the core's stop. A stop raises
 * stopCount and waits until the other threads are suspended, which they become around blocking
 * waits or by parking. ThreadCoreStart has to run first, on the thread that becomes the main one
 * in slot 0.
 */
#include "launcher/core/threads/threads.h"

#include <new>

#include "launcher/core/config/config.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/memory/heap.h"
#include "launcher/core/threads/locks.h"
#include "launcher/core/threads/os_thread_call.h"
#include "launcher/core/threads/semaphores.h"
#include "launcher/core/threads/system_lock.h"
#include "launcher/core/timers/timers.h"
#include "launcher/host/host_signal_stack.h"

namespace k7q {
namespace {

constexpr int32_t kDefaultStackSize = 524288;
constexpr int32_t kPlatformStackSwitched = 0;
constexpr int32_t kPlatformStackPlain = 131072;
constexpr uint32_t kCallbackNumberMask = 0xFFFFFF;

// Carries the start parameters to the new thread on the heap, because k7qThreadCreate may return
// before the thread has read them. StartRoutine frees it, or the creator when no thread was
// started.
struct StartRecord {
    int32_t slot;
    K7qThreadFunc function;
    void* argument;
    int32_t stackSize;
    int32_t stackOption;
};

struct ThreadCore {
    host::PlainLock table;  // guards the thread table; never held across a wait
    AppThreadRecord threads[K7Q_THREAD_MAX];
    bool inUse[K7Q_THREAD_MAX];
    // Slot where the next search for a free one begins. It moves on with each creation, so that
    // the id of an ended thread tends not to be reused at once.
    int32_t rotate;
    // Threads not yet accounted for, the main one included. A detached thread is taken off when it
    // finishes, a joinable one when it is joined.
    std::atomic<int32_t> live{0};
    std::atomic<bool> running{false};
    // Cleared when the main thread calls k7qThreadExit; ThreadsWaitAllAtExit then lets the other
    // threads run to their end instead of cancelling them.
    std::atomic<bool> cancelOthersAtExit{false};
    uint32_t mainOsId;
    host::Semaphore* exitSem;    // posted each time an application thread finishes
    host::Semaphore* parkedSem;  // posted when a thread suspends or parks during a stop
    // One count lets one parked thread go on.
    host::Semaphore* resumeSem;
    // Stops may nest: threads stay parked until each stop has been matched by a resume.
    std::atomic<int32_t> stopCount{0};
    std::atomic<AppThreadRecord*> stopper{nullptr};
    std::atomic<uint32_t> callbackNumber{0};
};

ThreadCore g_core;
ThreadCoreHooks g_hooks{};
ThreadStateFn g_attach[static_cast<int>(ThreadStateOwner::kCount)];
ThreadStateFn g_detach[static_cast<int>(ThreadStateOwner::kCount)];

// Keeps the calling thread's hold on the system lock out of a blocking wait.
class SystemLockOut {
public:
    // Remembered, so that the destructor takes the lock back only when it was held before.
    SystemLockOut() : held_(SystemLockHeldByCaller()) {
        if (held_) SystemLockRelease();
    }
    ~SystemLockOut() {
        if (held_) SystemLockAcquire();
    }
    SystemLockOut(const SystemLockOut&) = delete;
    SystemLockOut& operator=(const SystemLockOut&) = delete;

private:
    bool held_;
};

void ClearRecord(AppThreadRecord& t) {
    t.osThreadId = 0;
    t.detached = false;
    t.finished.store(false);
    t.suspended.store(false);
    t.throughThunk = false;
    t.joining = false;
    t.exitValue = 0;
    t.finish = nullptr;
    t.argument = nullptr;
    t.perThread = nullptr;
    t.ownsPerThread = false;
    t.handle = host::ThreadHandle{};
}

int32_t SlotOf(const AppThreadRecord* t) { return static_cast<int32_t>(t - g_core.threads); }

void RecordError(int32_t code, int32_t priority, const char* detail) {
    if (detail)
        ErrorSetDetail("%s", detail);
    else
        ErrorSetDetail(nullptr);
    ErrorSet(kThreadErrorDevice, code, priority);
}

// The record of a valid id (in use); records the descriptor error otherwise.
AppThreadRecord* CheckedThread(int32_t id) {
    const int32_t slot = id - K7Q_THREAD_ID_FIRST;
    if (g_core.running && slot >= 0 && slot < K7Q_THREAD_MAX) {
        host::PlainGuard guard(g_core.table);
        if (g_core.inUse[slot]) return &g_core.threads[slot];
    }
    ErrorSetDetail("Invalid k7qThread descriptor %#lx", static_cast<unsigned long>(id));
    ErrorSet(kThreadErrorDevice, K7Q_THREAD_ERR_PARAM, 2);
    return nullptr;
}

// Frees the slot: the per-thread data, the OS handle. Caller holds the table lock.
void ReleaseSlotLocked(int32_t slot) {
    AppThreadRecord& t = g_core.threads[slot];
    if (t.perThread) {
        // An owned record goes with the slot. A borrowed one, which the thread had before it was
        // attached, stays with its thread and only loses its link to the slot.
        if (t.ownsPerThread) {
            ThreadRecordFree(t.perThread);
        } else {
            t.perThread->appThread = nullptr;
        }
    }
    host::ThreadForget(&t.handle);
    ClearRecord(t);
    g_core.inUse[slot] = false;
}

// Slots of finished detached threads other than the caller's.
void ReapFinished() {
    AppThreadRecord* self = AppThreadCurrent();
    host::PlainGuard guard(g_core.table);
    for (int32_t i = 0; i < K7Q_THREAD_MAX; ++i) {
        AppThreadRecord& t = g_core.threads[i];
        // Nobody joins a detached thread, so its slot is freed here. A slot being joined is left
        // alone, because JoinSlot still uses it while it waits without the table lock.
        if (g_core.inUse[i] && &t != self && t.detached && t.finished && !t.joining)
            ReleaseSlotLocked(i);
    }
}

void Attach(int32_t slot) {
    AppThreadRecord& t = g_core.threads[slot];
    ThreadRecord* record = t.perThread;
    // A created thread finds the record that k7qThreadCreate allocated for it. The main thread
    // arrives without one: it borrows the record already installed, or allocates one that the slot
    // then owns.
    if (!record) {
        record = ThreadRecordGet();
        t.ownsPerThread = record == nullptr;
        if (!record) record = ThreadRecordAllocate();
        t.perThread = record;
    }
    if (record) {
        ThreadRecordSet(record);
        record->appThread = &t;
    }
    t.osThreadId = host::OsThreadId();
    using O = ThreadStateOwner;
    for (O owner : {O::kFibre, O::kThunk, O::kDevice}) {
        if (ThreadStateFn fn = g_attach[static_cast<int>(owner)]) fn();
    }
    if (TimerDeviceRunning()) TimerListCreate();
    for (O owner : {O::kMemory, O::kGl}) {
        if (ThreadStateFn fn = g_attach[static_cast<int>(owner)]) fn();
    }
}

void DetachState() {
    using O = ThreadStateOwner;
    for (O owner : {O::kCallbacks, O::kMemory, O::kGl}) {
        if (ThreadStateFn fn = g_detach[static_cast<int>(owner)]) fn();
    }
    TimerListFree();
    for (O owner : {O::kThunk, O::kFibre, O::kDevice}) {
        if (ThreadStateFn fn = g_detach[static_cast<int>(owner)]) fn();
    }
}

// The lock is re-entrant, so a single release need not free it.
void ReleaseSystemLockFully() {
    while (SystemLockHeldByCaller()) SystemLockRelease();
}

// The thread's end: finish callback, exit value, per-thread state dropped, waiters told.
void Finish(int32_t exitValue, bool lockHeld) {
    AppThreadRecord* t = AppThreadCurrent();
    if (!t) return;
    // Run first, while the thread's state is still attached and the callback can make API calls.
    ThreadRunFinishCallback(lockHeld, true);
    if (!lockHeld) SystemLockAcquire();
    t->exitValue = exitValue;
    DetachState();
    // An owned record is freed with the slot, possibly by another thread, so this thread must stop
    // pointing to it now. From here on AppThreadCurrent returns null for it.
    if (t->ownsPerThread) ThreadRecordSet(nullptr);
    if (t != &g_core.threads[0]) host::SignalStackRemove();
    // Let go of the lock while nobody may yet take this thread for ended (and the thread
    // core down with it); after the table section it touches nothing of the core any more.
    ReleaseSystemLockFully();
    host::PlainGuard guard(g_core.table);
    t->finished = true;
    // An ended thread counts as suspended; otherwise CountRunningOthers would keep a stop waiting
    // for it.
    t->suspended = true;
    // A joinable thread stays in the count until JoinSlot takes it off.
    if (t->detached) g_core.live.fetch_sub(1);
    if (g_core.stopCount > 0) g_core.parkedSem->Post(1);
    g_core.exitSem->Post(1);
}

void StartRoutine(void* parameter) {
    auto* start = static_cast<StartRecord*>(parameter);
    // Crash signals of this thread reach the crash reporter even after a stack overflow.
    host::SignalStackInstall();
    SystemLockAcquire();
    Attach(start->slot);
    ErrorRecordingRaise();
    // Copied and freed before the application's function runs, because k7qThreadExit inside that
    // function ends the thread without coming back here.
    const StartRecord run = *start;
    OsFree(start);
    SystemLockRelease();
    int32_t result = g_hooks.runThread
                         ? g_hooks.runThread(run.function, run.argument, run.stackSize,
                                             run.stackOption)
                         : run.function(run.argument);
    Finish(result, false);
}

// Installed as the cancel handler: a cancelled thread ends itself, with exit value 0, in its next
// call that takes the system lock.
void CancelAct() { ThreadExitCurrent(0); }

int32_t JoinSlot(AppThreadRecord* t, int32_t* exitValue) {
    {
        host::PlainGuard guard(g_core.table);
        // Refused are a thread that somebody is already joining, one without a valid handle, such
        // as the main thread, and the caller itself, which would wait for its own end.
        if (t->joining || !t->handle.valid || t == AppThreadCurrent()) {
            ErrorSetDetail("Join_platform failed");
            ErrorSet(kThreadErrorDevice, K7Q_THREAD_ERR_JOIN, 1);
            return 1;
        }
        // Claims the slot, so that neither ReapFinished nor ThreadCoreStop frees it while the
        // table lock is let go for the wait.
        t->joining = true;
    }
    bool joined;
    {
        // The thread being joined takes the system lock in Finish, so a caller that kept it would
        // wait for a thread that waits for the caller.
        SystemLockOut out;
        ThreadSetSuspended();
        joined = host::ThreadJoin(&t->handle);
        ThreadSetResumed();
    }
    host::PlainGuard guard(g_core.table);
    t->joining = false;
    if (!joined) {
        ErrorSetDetail("Join_platform failed");
        ErrorSet(kThreadErrorDevice, K7Q_THREAD_ERR_JOIN, 1);
        return 1;
    }
    // Read before the slot is released, which clears the value.
    if (exitValue) *exitValue = t->exitValue;
    // A detached thread has already taken itself off in Finish.
    if (!t->detached) g_core.live.fetch_sub(1);
    ReleaseSlotLocked(SlotOf(t));
    return 0;
}

// Counts the other threads that a stop must wait for.
int32_t CountRunningOthers(const AppThreadRecord* self) {
    int32_t n = 0;
    host::PlainGuard guard(g_core.table);
    for (int32_t i = 0; i < K7Q_THREAD_MAX; ++i) {
        const AppThreadRecord& t = g_core.threads[i];
        // Threads whose function is a thunk are left out, so a stop does not wait for them.
        if (g_core.inUse[i] && &t != self && !t.suspended && !t.throughThunk) ++n;
    }
    return n;
}

}  // namespace

int ThreadCoreStart() {
    if (g_core.running) return 0;
    for (int32_t i = 0; i < K7Q_THREAD_MAX; ++i) {
        ClearRecord(g_core.threads[i]);
        g_core.inUse[i] = false;
    }
    g_core.exitSem = new (std::nothrow) host::Semaphore(0);
    g_core.parkedSem = new (std::nothrow) host::Semaphore(0);
    g_core.resumeSem = new (std::nothrow) host::Semaphore(0);
    if (!g_core.exitSem || !g_core.parkedSem || !g_core.resumeSem) {
        // All three semaphores or none: those that were made are released again and the core stays
        // stopped.
        for (host::Semaphore* s : {g_core.exitSem, g_core.parkedSem, g_core.resumeSem})
            if (s) s->Release();
        g_core.exitSem = g_core.parkedSem = g_core.resumeSem = nullptr;
        return 1;
    }
    g_core.cancelOthersAtExit = true;
    g_core.live = 1;
    g_core.stopCount = 0;
    g_core.stopper = nullptr;
    g_core.callbackNumber = 0;
    LockTableStart();
    SemTableStart();
    OsCallStart();
    // Slot 0 belongs to the main thread for the whole run, so the first search for a free slot
    // starts at 1.
    g_core.inUse[0] = true;
    g_core.rotate = 1;
    g_core.threads[0].handle = host::ThreadHandle{};  // nobody joins the main thread
    g_core.running = true;
    Attach(0);
    g_core.mainOsId = g_core.threads[0].osThreadId;
    CallBracketSetCancelHandler(CancelAct);
    SystemLockCreate();
    // The main thread returns from here holding the system lock, unless thunks are off;
    // ThreadCoreStop lets go of it.
    SystemLockAcquire();
    return 0;
}

void ThreadCoreStop() {
    if (!g_core.running) return;
    AppThreadRecord* main = &g_core.threads[0];
    if (g_core.inUse[0]) {
        // The finish callback and the detaching of per-thread state work on the calling thread, so
        // only the main thread can do them for itself. From another thread its record is just
        // marked as ended.
        if (AppThreadCurrent() == main) {
            Finish(0, SystemLockHeldByCaller());
        } else {
            main->finished = true;
            main->suspended = true;
        }
        host::PlainGuard guard(g_core.table);
        ReleaseSlotLocked(0);
    }
    {
        // Threads that ended but were never joined: nothing waits for them any more.
        host::PlainGuard guard(g_core.table);
        for (int32_t i = 1; i < K7Q_THREAD_MAX; ++i)
            if (g_core.inUse[i] && g_core.threads[i].finished && !g_core.threads[i].joining)
                ReleaseSlotLocked(i);
    }
    LockTableStop();
    SemTableStop();
    OsCallStop();
    CallBracketSetCancelHandler(nullptr);
    // The mutex is deleted next, so this thread must not own it any longer.
    ReleaseSystemLockFully();
    SystemLockDestroy();
    // Under the table lock: a thread still finishing posts these inside that lock.
    host::PlainGuard guard(g_core.table);
    for (host::Semaphore* s : {g_core.exitSem, g_core.parkedSem, g_core.resumeSem}) {
        s->Close();
        s->Release();
    }
    g_core.exitSem = g_core.parkedSem = g_core.resumeSem = nullptr;
    g_core.live = 0;
    g_core.running = false;
}

bool ThreadCoreRunning() { return g_core.running; }

AppThreadRecord* AppThreadCurrent() {
    ThreadRecord* record = ThreadRecordGet();
    return record ? record->appThread : nullptr;
}

int32_t ThreadIdCurrent() {
    if (!g_core.running) return 0;
    AppThreadRecord* t = AppThreadCurrent();
    return t ? AppThreadId(t) : 0;
}

int32_t AppThreadId(const AppThreadRecord* thread) {
    if (!thread) return 0;
    return K7Q_THREAD_ID_FIRST + SlotOf(thread);
}

AppThreadRecord* AppThreadForId(int32_t id) {
    const int32_t slot = id - K7Q_THREAD_ID_FIRST;
    if (!g_core.running || slot < 0 || slot >= K7Q_THREAD_MAX) return nullptr;
    host::PlainGuard guard(g_core.table);
    return g_core.inUse[slot] ? &g_core.threads[slot] : nullptr;
}

ThreadRecord* ThreadRecordForId(int32_t id) {
    AppThreadRecord* t = AppThreadForId(id);
    return t ? t->perThread : nullptr;
}

uint32_t MainAppThreadId() { return g_core.running ? g_core.mainOsId : 0; }
bool ThreadsMoreThanOne() { return g_core.running && g_core.live > 1; }
bool ThreadsAvailable() {
    return g_core.running && !ConfigGetK7qBoolOr("DisableThreads", 0);
}

int32_t k7qThreadGetCount() { return g_core.running ? g_core.live.load() : 0; }
int32_t k7qThreadGetCurrent() { return ThreadIdCurrent(); }
const char* k7qThreadGetErrorString() { return ErrorGetText(kThreadErrorDevice); }
int32_t k7qThreadGetError() { return ErrorTake(kThreadErrorDevice); }

int32_t k7qThreadCreate(K7qThreadFunc function, void* argument, K7qThreadFinishFunc finish,
                        int32_t stackSize, int32_t stackOption) {
    if (!g_core.running) return 0;
    if (!function) {
        RecordError(K7Q_THREAD_ERR_PARAM, 2, nullptr);
        return 0;
    }
    // Slots of finished detached threads are freed first, so that the search below can use them.
    ReapFinished();
    // A size of zero or less asks for the configured one, and a configured value of zero or less
    // falls back to the constant. With stackSize 0 and no setting the result is 524288.
    if (stackSize <= 0) stackSize = ConfigGetK7qIntOr("SysStackSize", kDefaultStackSize);
    if (stackSize <= 0) stackSize = kDefaultStackSize;
    ThreadRecord* record = ThreadRecordAllocate();
    auto* start = static_cast<StartRecord*>(OsMallocChecked(sizeof(StartRecord), true));
    int32_t slot = -1;
    {
        host::PlainGuard guard(g_core.table);
        // Counted before the thread can run, because a thread that gets detached takes itself off
        // the count when it finishes, perhaps before this function returns.
        g_core.live.fetch_add(1);
        // If either allocation failed, slot stays -1 and the shared failure path below undoes the
        // count and frees what was allocated.
        if (record && start) {
            for (int32_t i = 0; i < K7Q_THREAD_MAX; ++i) {
                const int32_t n = (g_core.rotate + i) % K7Q_THREAD_MAX;
                if (!g_core.inUse[n]) {
                    slot = n;
                    break;
                }
            }
        }
        if (slot < 0) {
            g_core.live.fetch_sub(1);
        } else {
            // Moves on by one from its old value, not from the slot that was found: with rotate 3
            // and slots 3 and 4 in use, the thread gets slot 5 and rotate becomes 4.
            g_core.rotate = (g_core.rotate + 1) % K7Q_THREAD_MAX;
            g_core.inUse[slot] = true;
            AppThreadRecord& t = g_core.threads[slot];
            ClearRecord(t);
            t.finish = finish;
            t.argument = argument;
            t.perThread = record;
            t.ownsPerThread = true;
            t.throughThunk = g_hooks.isThunk && g_hooks.isThunk(reinterpret_cast<const void*>(function));
        }
    }
    if (slot < 0) {
        ThreadRecordFree(record);
        OsFree(start);
        return 0;
    }
    *start = StartRecord{slot, function, argument, stackSize, stackOption};
    // With stack switching the thread function runs on a fibre of the requested size.
    int64_t osStack;
    if (g_hooks.runThread) {
        osStack = ConfigGetK7qIntOr("SysStackSizePlatform", kPlatformStackSwitched);
    } else {
        // Without a runner the function runs on the OS stack itself, which therefore gets the
        // requested size. A zero stackOption adds the platform's share: with the defaults 524288 +
        // 131072 = 655360 bytes.
        osStack = stackSize;
        if (!stackOption) osStack += ConfigGetK7qIntOr("SysStackSizePlatform", kPlatformStackPlain);
    }
    if (osStack < 0) osStack = 0;
    host::ThreadHandle handle;
    if (!host::ThreadStart(&handle, StartRoutine, start, static_cast<size_t>(osStack))) {
        host::PlainGuard guard(g_core.table);
        // This frees the thread record as well, since the slot already owns it; only the start
        // record is left to free.
        ReleaseSlotLocked(slot);
        g_core.live.fetch_sub(1);
        OsFree(start);
        return 0;
    }
    {
        host::PlainGuard guard(g_core.table);
        g_core.threads[slot].handle = handle;
    }
    return K7Q_THREAD_ID_FIRST + slot;
}

void k7qThreadExit(int32_t exitValue) { ThreadExitCurrent(exitValue); }

void ThreadExitCurrent(int32_t exitValue) {
    AppThreadRecord* t = AppThreadCurrent();
    if (!t || !g_core.running) return;
    // The main thread is not ended here. Its exit value is kept and the application is left
    // through the hook; without a hook the call simply returns.
    if (t == &g_core.threads[0]) {
        g_core.cancelOthersAtExit = false;
        t->exitValue = exitValue;
        if (g_hooks.leaveApplication) g_hooks.leaveApplication(exitValue);
        return;
    }
    if (g_hooks.runThread) {
        // The callback has to run before the runner is left. ThreadRunFinishCallback clears the
        // pointer, so the later call in Finish does not run it again.
        ThreadRunFinishCallback(SystemLockHeldByCaller(), true);
        if (g_hooks.leaveThreadRun) g_hooks.leaveThreadRun(exitValue);
    }
    // The lock may be held here, for example when a cancellation is acted on inside a locked call,
    // so Finish is told the actual state.
    Finish(exitValue, SystemLockHeldByCaller());
    host::ThreadEndCurrent();
}

int32_t k7qThreadDetach(int32_t id) {
    AppThreadRecord* t = CheckedThread(id);
    if (!t) return 1;
    {
        host::PlainGuard guard(g_core.table);
        if (t->detached) {
            ErrorSetDetail("thread already detached");
            ErrorSet(kThreadErrorDevice, K7Q_THREAD_ERR_PARAM, 1);
            return 1;
        }
        // A running thread is only marked: Finish takes it off the live count and ReapFinished
        // frees its slot later. One that has already finished is joined at once, after the table
        // lock is dropped, because JoinSlot takes that lock itself.
        if (!t->finished) {
            t->detached = true;
            return 0;
        }
    }
    return JoinSlot(t, nullptr);
}

int32_t k7qThreadJoin(int32_t id, int32_t* exitValue) {
    AppThreadRecord* t = CheckedThread(id);
    if (!t) return 1;
    bool detached;
    {
        host::PlainGuard guard(g_core.table);
        detached = t->detached;
    }
    if (detached) {
        ErrorSetDetail("attempt to join with detached thread");
        ErrorSet(kThreadErrorDevice, K7Q_THREAD_ERR_PARAM, 1);
        return 1;
    }
    return JoinSlot(t, exitValue);
}

int32_t k7qThreadCancel(int32_t id) {
    AppThreadRecord* t = CheckedThread(id);
    if (!t) return 1;
    ThreadRecord* record = t->perThread;
    if (record && record->cancelPending) {
        ErrorSetDetail("thread already cancelled");
        ErrorSet(kThreadErrorDevice, K7Q_THREAD_ERR_CANCELLED, 1);
        return 1;
    }
    if (t == AppThreadCurrent()) {
        ErrorSetDetail("attempt to cancel self");
        ErrorSet(kThreadErrorDevice, K7Q_THREAD_ERR_PARAM, 1);
        return 1;
    }
    // This is only a request, which the target acts on in its next call that takes the system
    // lock. The flag is set before the scan, so that a target woken by it already sees the
    // request.
    if (record) record->cancelPending = true;
    ThreadWakeScan(id);
    return 0;
}

int32_t k7qThreadEnqueueCallback(int32_t id, K7qThreadCallbackFunc function, void* argument) {
    AppThreadRecord* t = CheckedThread(id);
    if (!t) return 1;
    if (!function) {
        ErrorSetDetail("NULL callback ptr");
        ErrorSet(kThreadErrorDevice, K7Q_THREAD_ERR_PARAM, 1);
        return 1;
    }
    // The number wraps within 24 bits: the one after 0xFFFFFF is 0.
    const uint32_t number = g_core.callbackNumber.fetch_add(1) & kCallbackNumberMask;
    if (!g_hooks.enqueueCallback) return 1;
    return g_hooks.enqueueCallback(t, function, argument, number) == 0 ? 0 : 1;
}

void ThreadSetSuspended() {
    AppThreadRecord* t = AppThreadCurrent();
    if (!t) return;
    // From here until ThreadSetResumed a stop treats this thread as stopped, so it need not wait
    // for the blocking call to return. The flag is set before the post, because the post makes the
    // stopping thread count again.
    t->suspended = true;
    if (g_core.stopCount > 0) g_core.parkedSem->Post(1);
}

void ThreadSetResumed() {
    AppThreadRecord* t = AppThreadCurrent();
    if (!t) return;
    // A parked holder of the system lock would keep the stopping thread out for ever.
    ThreadParkWhileStopped(true);
    // Cleared after the parking, so that a thread whose wait ends during a stop is not counted as
    // running while it is parked.
    t->suspended = false;
}

void ThreadParkWhileStopped(bool releaseLock) {
    AppThreadRecord* t = AppThreadCurrent();
    if (!t || !g_core.running) return;
    if (t->perThread && t->perThread->inCallback) return;
    // The thread that stopped the others waits on nobody but them.
    if (g_core.stopper.load() == t) return;
    // Checked again after each wake-up, because a count on resumeSem does not prove that the stop
    // is over: another one may have begun.
    while (g_core.stopCount > 0) {
        const bool wasSuspended = t->suspended;
        t->suspended = true;
        g_core.parkedSem->Post(1);
        const bool release = releaseLock && SystemLockHeldByCaller();
        if (release) SystemLockRelease();
        g_core.resumeSem->Wait(-1);
        // Restores the earlier value rather than false, since ThreadSetResumed comes here with the
        // thread already suspended.
        t->suspended = wasSuspended;
        if (release) SystemLockAcquire();
    }
}

void ThreadParkUntilResumed(bool releaseLock) {
    AppThreadRecord* t = AppThreadCurrent();
    if (!t || !g_core.running) return;
    // Unlike ThreadParkWhileStopped this waits even when no stop is in force, and it waits once; a
    // later ThreadsResumeOthers lets it go.
    t->suspended = true;
    if (g_core.stopCount > 0) g_core.parkedSem->Post(1);
    const bool release = releaseLock && SystemLockHeldByCaller();
    if (release) SystemLockRelease();
    g_core.resumeSem->Wait(-1);
    t->suspended = false;
    if (release) SystemLockAcquire();
}

bool ThreadsStopOthers(int32_t timeoutMs) {
    if (!g_core.running) return true;
    AppThreadRecord* self = AppThreadCurrent();
    // Only the first of nested stops names the stopper, the thread that ThreadParkWhileStopped
    // never parks.
    if (g_core.stopCount.fetch_add(1) == 0) g_core.stopper = self;
    // A resume posts one count for each slot in use, parked or not. With five in use and two
    // parked, three counts are left over, and they would let threads straight through this stop.
    g_core.resumeSem->Drain();
    const int64_t deadline = host::WaitClockMs() + timeoutMs;
    while (g_core.stopCount > 0) {
        // A count on parkedSem is only a hint that something changed, so the table is counted
        // again on each pass.
        if (CountRunningOthers(self) == 0) return true;
        int32_t wait = -1;
        if (timeoutMs >= 0) {
            const int64_t left = deadline - host::WaitClockMs();
            wait = left > 0 ? static_cast<int32_t>(left) : 0;
        }
        host::WaitResult r;
        {
            // Another thread may need the system lock to reach a point where it suspends, so this
            // thread must not hold it while waiting.
            SystemLockOut out;
            r = g_core.parkedSem->Wait(wait);
        }
        // Even when this returns false, stopCount stays raised and threads go on parking, so the
        // caller still owes a ThreadsResumeOthers.
        if (r != host::WaitResult::kTaken) return CountRunningOthers(self) == 0;
    }
    return true;
}

bool ThreadsStopPending() { return g_core.stopCount.load(std::memory_order_relaxed) > 0; }

void ThreadsResumeOthers() {
    if (!g_core.running) return;
    int32_t count = g_core.stopCount.load();
    // Lowers the count without letting it fall below zero; count keeps the value from before. From
    // 2 an outer stop remains and nobody is woken; from 1 the last stop ends. From 0 the wake-up
    // still happens, which serves ThreadParkUntilResumed.
    while (count > 0 && !g_core.stopCount.compare_exchange_weak(count, count - 1)) {
    }
    if (count > 1) return;
    g_core.stopper = nullptr;
    int32_t inUse = 0;
    {
        host::PlainGuard guard(g_core.table);
        // The number of slots in use is an upper bound for the parked threads, so each of them
        // gets a count.
        for (int32_t i = 0; i < K7Q_THREAD_MAX; ++i) inUse += g_core.inUse[i] ? 1 : 0;
    }
    g_core.resumeSem->Post(inUse);
}

void ThreadsWaitAllAtExit() {
    if (!g_core.running) return;
    AppThreadRecord* self = AppThreadCurrent();
    InternalCallBegin();
    for (;;) {
        // Detach (and so join) the finished threads; cancel the running ones when asked.
        const bool cancel = g_core.cancelOthersAtExit;
        int32_t pending = 0;
        int32_t runningOthers = 0;
        for (int32_t i = 0; i < K7Q_THREAD_MAX; ++i) {
            AppThreadRecord* t = &g_core.threads[i];
            bool finished, detached, cancelled;
            {
                // Each slot is read under the lock and acted on after it is dropped, because
                // detaching and cancelling take the table lock themselves.
                host::PlainGuard guard(g_core.table);
                if (!g_core.inUse[i] || t == self || t->throughThunk) continue;
                finished = t->finished;
                detached = t->detached;
                cancelled = t->perThread && t->perThread->cancelPending;
            }
            if (finished) {
                if (!detached) k7qThreadDetach(AppThreadId(t));
                continue;
            }
            ++runningOthers;
            if (cancel) {
                // Detached before it is cancelled, so that nobody has to join it once it ends.
                if (!detached) k7qThreadDetach(AppThreadId(t));
                if (!cancelled) k7qThreadCancel(AppThreadId(t));
            }
        }
        {
            host::PlainGuard guard(g_core.table);
            for (int32_t i = 0; i < K7Q_THREAD_MAX; ++i) {
                const AppThreadRecord& t = g_core.threads[i];
                // Counted afresh, since the pass above has changed the table. A thread is done
                // with when its slot is free or when it is both finished and detached; the latter
                // are reaped at the end.
                if (g_core.inUse[i] && &t != self && !t.throughThunk &&
                    (!t.finished || !t.detached))
                    ++pending;
            }
        }
        if (pending == 0) break;
        if (runningOthers == 0) continue;  // only finished ones left: the next pass joins them
        // The remaining threads need the system lock to finish, so it is given up for the wait.
        SystemLockOut out;
        ThreadSetSuspended();
        // Each finishing thread leaves a count, so an end between the check above and this wait is
        // not missed. An old count costs only one more pass.
        g_core.exitSem->Wait(-1);
        ThreadSetResumed();
    }
    InternalCallEnd();
    ReapFinished();
}

void ThreadAppStateReset() {
    if (!g_core.running) return;
    // Puts back the starting values without restarting the core. Without this, a k7qThreadExit on
    // the main thread would keep the next ThreadsWaitAllAtExit from cancelling the other threads.
    g_core.cancelOthersAtExit = true;
    g_core.callbackNumber = 0;
    AppThreadRecord& main = g_core.threads[0];
    main.exitValue = 0;
    if (ThreadRecord* record = main.perThread) {
        record->cancelPending = false;
        record->cancelActed = false;
    }
}

void ThreadWakeScan(int32_t target) {
    if (!g_core.running) return;
    host::PlainGuard guard(g_core.table);
    for (int32_t i = 0; i < K7Q_THREAD_MAX; ++i) {
        AppThreadRecord& t = g_core.threads[i];
        if (!g_core.inUse[i] || t.finished || !t.perThread) continue;
        ThreadRecord* r = t.perThread;
        if (r->inYieldUntilEvent) r->wake = true;
        // A target of -1 reaches all running threads. With a single id, threads that are yielding
        // until an event are woken as well.
        if (target == -1 || target == K7Q_THREAD_ID_FIRST + i || r->inYieldUntilEvent) {
            // At most one wake-up is left pending, so repeated scans do not pile up counts that
            // would cut later waits short.
            if (ThreadRecordSemCount(r) < 1) ThreadRecordPost(r);
        }
    }
}

int32_t ThreadsWithPauseCallbacks() {
    if (!g_core.running || !g_hooks.hasPauseCallbacks) return 0;
    AppThreadRecord* candidates[K7Q_THREAD_MAX];
    int32_t n = 0;
    {
        host::PlainGuard guard(g_core.table);
        for (int32_t i = 0; i < K7Q_THREAD_MAX; ++i) {
            AppThreadRecord& t = g_core.threads[i];
            if (g_core.inUse[i] && !t.finished && !t.suspended) candidates[n++] = &t;
        }
    }
    int32_t count = 0;
    // The hook is asked after the table lock is dropped, so it may use functions that take that
    // lock.
    for (int32_t i = 0; i < n; ++i) count += g_hooks.hasPauseCallbacks(candidates[i]) ? 1 : 0;
    return count;
}

uint64_t ThreadAppCall(void* function, int argumentCount, const uintptr_t* arguments) {
    if (g_hooks.appCall) return g_hooks.appCall(function, argumentCount, arguments);
    // The direct call passes six words: missing arguments are zero and those beyond the sixth are
    // dropped.
    uintptr_t a[6] = {};
    for (int i = 0; i < argumentCount && i < 6; ++i) a[i] = arguments[i];
    using Fn = uint64_t (*)(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t);
    ThreadRecord* record = ThreadRecordGet();
    // The old value is put back afterwards, so that a nested application call does not clear the
    // mark of the outer one.
    const bool wasInCallback = record && record->inCallback;
    if (record) record->inCallback = true;
    // The caller must hold the system lock: it is released for the application's code and taken
    // again after it.
    CallbackBracketBegin();
    const uint64_t result = reinterpret_cast<Fn>(function)(a[0], a[1], a[2], a[3], a[4], a[5]);
    CallbackBracketEnd();
    if (record) record->inCallback = wasInCallback;
    return result;
}

void ThreadRunFinishCallback(bool lockHeld, bool onAppStack) {
    AppThreadRecord* t = AppThreadCurrent();
    if (!t || !t->finish) return;
    K7qThreadFinishFunc finish = t->finish;
    // Cleared before the call, so the callback runs at most once even if it ends the thread itself
    // and Finish comes here again.
    t->finish = nullptr;
    const uintptr_t argument = reinterpret_cast<uintptr_t>(t->argument);
    if (onAppStack) {
        // The application call releases the lock around the callback and takes it back.
        if (!lockHeld) SystemLockAcquire();
        ThreadAppCall(reinterpret_cast<void*>(finish), 1, &argument);
        if (!lockHeld) SystemLockRelease();
    } else {
        // The callback is called directly on the current stack, with the lock let go and then
        // returned to the state the caller had.
        if (lockHeld) SystemLockRelease();
        finish(t->argument);
        if (lockHeld) SystemLockAcquire();
    }
}

void ThreadStateHooksSet(ThreadStateOwner owner, ThreadStateFn attach, ThreadStateFn detach) {
    const int i = static_cast<int>(owner);
    // An owner outside the table is ignored. Passing null functions removes that owner's hooks.
    if (i < 0 || i >= static_cast<int>(ThreadStateOwner::kCount)) return;
    g_attach[i] = attach;
    g_detach[i] = detach;
}

void ThreadCoreSetHooks(const ThreadCoreHooks& hooks) {
    // A null member leaves the hook set earlier in place, so different parts can each install
    // their own.
    if (hooks.appCall) g_hooks.appCall = hooks.appCall;
    // The runner pair follows the stack-switch setting of each run, so null clears it.
    g_hooks.runThread = hooks.runThread;
    g_hooks.leaveThreadRun = hooks.leaveThreadRun;
    if (hooks.leaveApplication) g_hooks.leaveApplication = hooks.leaveApplication;
    if (hooks.enqueueCallback) g_hooks.enqueueCallback = hooks.enqueueCallback;
    if (hooks.hasPauseCallbacks) g_hooks.hasPauseCallbacks = hooks.hasPauseCallbacks;
    if (hooks.isThunk) g_hooks.isThunk = hooks.isThunk;
}

bool ThreadTlsAlloc(host::TlsSlot* slot) { return host::TlsAlloc(slot); }
void ThreadTlsFree(host::TlsSlot slot) { host::TlsFree(slot); }
void TlsSet(host::TlsSlot slot, void* value) { host::TlsSet(slot, value); }
void* TlsGet(host::TlsSlot slot) { return host::TlsGet(slot); }

}  // namespace k7q
