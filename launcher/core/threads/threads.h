// The thread core: the table of application threads (ids 4000-4127), their attachment to
// the system, join/detach/cancel, the suspension marks and the stop protocol that lets one
// thread wait until every other application thread is blocked or parked.
// Calls the error area, the loader heap, the clocks and launcher/host's threads and mailbox.
#pragma once

#include <atomic>
#include <cstdint>

#include "api/k7q_hash.h"
#include "api/k7q_thread.h"
#include "launcher/core/threads/thread_record.h"
#include "launcher/host/host_thread.h"

namespace k7q {

// The extension's error slot is found by its name hash.
constexpr int32_t kThreadErrorDevice = static_cast<int32_t>(Djb2Folded("k7qThread"));

struct AppThreadRecord {
    uint32_t osThreadId;
    bool detached;                   // nobody joins it; its slot goes once it has finished
    std::atomic<bool> finished;
    std::atomic<bool> suspended;     // blocked in OS code, parked, or finished
    bool throughThunk;               // the thread function was given as a dynamic thunk
    bool joining;                    // a join waits for the OS thread
    int32_t exitValue;
    K7qThreadFinishFunc finish;      // run once when the thread finishes
    void* argument;                  // the thread function's argument (handed to finish)
    ThreadRecord* perThread;         // device and yield state, freed with the slot
    bool ownsPerThread;              // false when the thread had its record before attaching
    host::ThreadHandle handle;       // none for the main application thread
};

// Subsystem start and stop (device table bit 0x8). Start: 0 on success, 1 on failure; the
// calling thread becomes the main application thread (id 4000) and holds the system lock.
int ThreadCoreStart();
void ThreadCoreStop();
bool ThreadCoreRunning();

// Lookups. Ids are 4000 + slot; 0 means "not an application thread".
int32_t ThreadIdCurrent();
AppThreadRecord* AppThreadCurrent();
AppThreadRecord* AppThreadForId(int32_t id);
ThreadRecord* ThreadRecordForId(int32_t id);
int32_t AppThreadId(const AppThreadRecord* thread);
uint32_t MainAppThreadId();  // OS id of the main application thread
bool ThreadsMoreThanOne();
// Whether the k7qThread extension may be used (thread core on, DisableThreads off).
bool ThreadsAvailable();

// Public functions of the extension.
int32_t k7qThreadGetCount();
int32_t k7qThreadCreate(K7qThreadFunc function, void* argument, K7qThreadFinishFunc finish,
                        int32_t stackSize, int32_t stackOption);
int32_t k7qThreadGetCurrent();
void k7qThreadExit(int32_t exitValue);
int32_t k7qThreadDetach(int32_t thread);
int32_t k7qThreadJoin(int32_t thread, int32_t* exitValue);
int32_t k7qThreadCancel(int32_t thread);
int32_t k7qThreadEnqueueCallback(int32_t thread, K7qThreadCallbackFunc function, void* argument);
const char* k7qThreadGetErrorString();
int32_t k7qThreadGetError();

// Ends the calling thread as k7qThreadExit does (also used by k7qDeviceExit).
void ThreadExitCurrent(int32_t exitValue);

// Blocking waits of application threads are bracketed by these two. A thread that comes
// back during a stop parks, letting go of the system lock if it holds it.
void ThreadSetSuspended();
void ThreadSetResumed();
// Parks the calling thread while a stop is pending (not inside a callback, not the thread
// that stopped the others).
void ThreadParkWhileStopped(bool releaseLock);
void ThreadParkUntilResumed(bool releaseLock);
// The stop protocol: waits (at most timeoutMs, -1 without limit, system lock released while
// waiting) until every other application thread is suspended; true when they all are.
bool ThreadsStopOthers(int32_t timeoutMs);
void ThreadsResumeOthers();
bool ThreadsStopPending();

// Called once on the main application thread when the application's entry returns.
void ThreadsWaitAllAtExit();
// Before an application runs: the main thread's marks and the exit protocol start afresh.
void ThreadAppStateReset();

// Wakes application threads: target id, or -1 for all.
void ThreadWakeScan(int32_t target);
// Threads neither finished nor suspended that have pause callbacks registered.
int32_t ThreadsWithPauseCallbacks();
// Calls application code through the installed appCall (or directly, system lock released).
uint64_t ThreadAppCall(void* function, int argumentCount, const uintptr_t* arguments);
// Runs the calling thread's finish callback once.
void ThreadRunFinishCallback(bool lockHeld, bool onAppStack);

// Per-thread state of other subsystems, set up by ThreadAttach in this order and dropped by
// ThreadDetachState (callbacks first, then memory, GL, timers, thunk, fibre, device).
enum class ThreadStateOwner { kCallbacks, kFibre, kThunk, kDevice, kTimer, kMemory, kGl, kCount };
using ThreadStateFn = void (*)();
void ThreadStateHooksSet(ThreadStateOwner owner, ThreadStateFn attach, ThreadStateFn detach);

// Services that other subsystems install; each has a plain default.
struct ThreadCoreHooks {
    // Calls application code on the application's stack (default: direct, system lock
    // released around the call).
    uint64_t (*appCall)(void* function, int argumentCount, const uintptr_t* arguments);
    // Runs an application thread's function on its own fibre; returns its exit value.
    int32_t (*runThread)(K7qThreadFunc function, void* argument, int32_t stackSize,
                         int32_t stackOption);
    // Leaves the thread's fibre so that runThread returns exitValue; does not return.
    void (*leaveThreadRun)(int32_t exitValue);
    // Leaves the application from the main application thread; does not return.
    void (*leaveApplication)(int32_t exitValue);
    // Registers function as a one-shot callback of the extension for the target thread and
    // queues one event carrying argument; 0 on success.
    int (*enqueueCallback)(AppThreadRecord* target, K7qThreadCallbackFunc function,
                           void* argument, uint32_t callbackNumber);
    // Whether the thread has pause callbacks (device 0 ids 0 and 1, device 20 ids 0 and 1).
    bool (*hasPauseCallbacks)(AppThreadRecord* thread);
    // Whether a thread function is a dynamic thunk.
    bool (*isThunk)(const void* function);
};
// Installs the non-null members only, so that each subsystem installs its own; runThread
// and leaveThreadRun are always installed as a pair, null included (stack switching off).
void ThreadCoreSetHooks(const ThreadCoreHooks& hooks);

// Thread-local slots for launcher code.
bool ThreadTlsAlloc(host::TlsSlot* slot);
void ThreadTlsFree(host::TlsSlot slot);
void TlsSet(host::TlsSlot slot, void* value);
void* TlsGet(host::TlsSlot slot);

}  // namespace k7q
