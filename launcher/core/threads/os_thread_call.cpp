/*
 * Hands a function from an application thread to the UI thread and brings its result back. A
 * caller takes the call mutex, fills the one pending slot and posts a message, and if the UI
 * thread is blocked in ThreadUiWait it also posts the semaphore waited on there. The serving side
 * takes the call out of the slot, runs it, stores the result and posts the completion semaphore. A
 * synchronous caller takes that count itself; after an asynchronous call the next caller has to.
 * The plain lock is not held while a function runs.
 */
#include "launcher/core/threads/os_thread_call.h"

#include <cerrno>

#include "launcher/core/errors/errors.h"
#include "launcher/core/threads/threads.h"
#include "launcher/core/threads/ui_thread.h"
#include "launcher/host/host_thread.h"

namespace k7q {
namespace {

struct PendingCall {
    OsCallFunction function;
    uintptr_t arguments[kOsCallMaxArguments];
    AppThreadRecord* caller;
    bool async;
};

host::Mutex* g_callMutex = nullptr;   // serialises callers: at most one call pending
host::PlainLock g_state;              // guards the fields below
// Posted when a call completes. Its server holds a reference across the post: the caller
// may wake, return and stop the thread core before the post has left the semaphore (or,
// after an asynchronous call, before the call has even run).
host::Semaphore* g_done = nullptr;
// A null function marks the slot as empty.
PendingCall g_pending{};
// True while the completion count of an asynchronous call is still owed on g_done. RunOnOSCall
// touches it only with g_callMutex held.
bool g_previousAsync = false;
std::atomic<uintptr_t> g_result{0};
host::Semaphore* g_uiWaitHandle = nullptr;  // what the UI thread waits on in ThreadUiWait
int32_t g_uiWakePosts = 0;                  // counts on it that only announced a call
std::atomic<AppThreadRecord*> g_serving{nullptr};

uintptr_t Invoke(OsCallFunction function, const uintptr_t* a) {
    return function(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11]);
}

int ClampCount(int count) {
    if (count < 0) return 0;
    return count > kOsCallMaxArguments ? kOsCallMaxArguments : count;
}

uintptr_t RunOnOSCall(OsCallFunction function, bool async, int count, const uintptr_t* args) {
    // Waiting for the mutex may take as long as another caller's function, so the thread counts as
    // suspended meanwhile and a stop of all threads need not wait for it.
    ThreadSetSuspended();
    g_callMutex->Lock(-1);
    // The count left by an asynchronous call has to be taken first. Otherwise a synchronous call
    // would take it below and return before its own function had run.
    if (g_previousAsync) {
        g_done->Wait(-1);
        g_previousAsync = false;
    }
    ThreadSetResumed();
    {
        host::PlainGuard guard(g_state);
        g_pending.function = function;
        for (int i = 0; i < kOsCallMaxArguments; ++i) g_pending.arguments[i] = i < count ? args[i] : 0;
        g_pending.caller = AppThreadCurrent();
        g_pending.async = async;
    }
    const bool posted = UiThreadPost(kUiMessageOsCall, 0, 0);
    // Saved at once, because the calls that follow may overwrite errno.
    const int postError = posted ? 0 : errno;
    bool uiWaiting = false;
    {
        host::PlainGuard guard(g_state);
        // ThreadUiWait sleeps on a semaphore, where a thread message does not wake it, so the call
        // is announced there too and counted as an announcement.
        if (g_uiWaitHandle) {
            ++g_uiWakePosts;
            g_uiWaitHandle->Post(1);
            uiWaiting = true;
        }
    }
    // Nobody would ever serve the call: run it here rather than wait for ever.
    if (!posted && !uiWaiting) ThreadRunOnOSServe();
    uintptr_t result;
    if (async) {
        g_previousAsync = true;
        // This is whatever the last completed call stored, which is usually not the result of the
        // call just posted.
        result = g_result.load();
    } else {
        ThreadSetSuspended();
        g_done->Wait(-1);
        ThreadSetResumed();
        result = g_result.load();
        if (ThreadlessErrorPeek().pending) ThreadlessErrorCarryOver();
    }
    g_callMutex->Unlock();
    if (!posted) ErrorReport("PostThreadMessage error=%d", postError);
    return result;
}

}  // namespace

uintptr_t ThreadCallDirect(OsCallFunction function, int count, const uintptr_t* arguments) {
    if (!function) return 0;
    uintptr_t a[kOsCallMaxArguments] = {};
    count = ClampCount(count);
    for (int i = 0; i < count; ++i) a[i] = arguments[i];
    return Invoke(function, a);
}

uintptr_t ThreadRunOnOSV(OsCallFunction function, bool async, int count, va_list arguments) {
    uintptr_t a[kOsCallMaxArguments] = {};
    count = ClampCount(count);
    // Each argument is read as one full word, which is why callers must pass uintptr_t. A count of
    // 15 reads 12 arguments, a negative count none.
    for (int i = 0; i < count; ++i) a[i] = va_arg(arguments, uintptr_t);
    if (!function) return 0;
    // The UI thread must not queue a call for itself: it would wait for a completion that only it
    // can produce.
    if (!ThreadCoreRunning() || !g_callMutex || !AppThreadCurrent() || UiThreadIsCurrent())
        return ThreadCallDirect(function, count, a);
    return RunOnOSCall(function, async, count, a);
}

uintptr_t ThreadRunOnOS(OsCallFunction function, int count, ...) {
    va_list args;
    va_start(args, count);
    const uintptr_t result = ThreadRunOnOSV(function, false, count, args);
    va_end(args);
    return result;
}

uintptr_t ThreadRunOnOSAsync(OsCallFunction function, int count, ...) {
    va_list args;
    va_start(args, count);
    const uintptr_t result = ThreadRunOnOSV(function, true, count, args);
    va_end(args);
    return result;
}

bool ThreadRunOnOSServe() {
    PendingCall call;
    host::Semaphore* done;
    {
        host::PlainGuard guard(g_state);
        if (!g_pending.function) return false;
        // Copied out and emptied in one locked section, so that a call announced both by message
        // and by semaphore is run once; the second attempt finds the slot empty and returns false.
        call = g_pending;
        g_pending.function = nullptr;
        done = g_done;
        if (done) done->Retain();
    }
    g_serving = call.caller;
    const uintptr_t result = Invoke(call.function, call.arguments);
    g_serving = nullptr;
    // Stored before the post, because the woken caller reads it straight away.
    g_result = result;
    if (done) {
        done->Post(1);
        done->Release();
    }
    return true;
}

int ThreadUiWait(host::Semaphore* handle, int32_t timeoutMs) {
    if (!handle) return 1;
    ThreadRunOnOSServe();
    {
        host::PlainGuard guard(g_state);
        g_uiWaitHandle = handle;
        g_uiWakePosts = 0;
    }
    // A call set pending before the handle was recorded announced itself by message only.
    ThreadRunOnOSServe();
    const int64_t deadline = host::WaitClockMs() + timeoutMs;
    int result = 1;
    for (;;) {
        int32_t wait = -1;
        if (timeoutMs >= 0) {
            const int64_t left = deadline - host::WaitClockMs();
            wait = left > 0 ? static_cast<int32_t>(left) : 0;
        }
        if (handle->Wait(wait) != host::WaitResult::kTaken) break;
        bool announcement = false;
        {
            host::PlainGuard guard(g_state);
            // Real posts and announcements look alike on the semaphore, so a taken count is
            // charged to an announcement while one is outstanding. With one of each, the first
            // wait lowers g_uiWakePosts from 1 to 0 and serves the call, and the second returns 0
            // to the caller.
            if (g_uiWakePosts > 0) {
                --g_uiWakePosts;
                announcement = true;
            }
        }
        if (!announcement) {
            result = 0;
            break;
        }
        ThreadRunOnOSServe();
    }
    int32_t leftover;
    {
        host::PlainGuard guard(g_state);
        // Once the handle is cleared under the lock no caller can post to it any more, so leftover
        // is final.
        g_uiWaitHandle = nullptr;
        leftover = g_uiWakePosts;
        g_uiWakePosts = 0;
    }
    // Take back only the counts that announced calls; real posts stay.
    for (int32_t i = 0; i < leftover; ++i) handle->Wait(0);
    ThreadRunOnOSServe();
    return result;
}

AppThreadRecord* OsCallCaller() { return g_serving.load(); }

void OsCallStart() {
    if (!g_callMutex) g_callMutex = new (std::nothrow) host::Mutex();
    host::PlainGuard guard(g_state);
    if (!g_done) g_done = new (std::nothrow) host::Semaphore(0);
    g_pending = PendingCall{};
    g_previousAsync = false;
    g_result = 0;
}

void OsCallStop() {
    host::Mutex* mutex = g_callMutex;
    // Cleared first, so that calls made from now on run directly on their own thread.
    g_callMutex = nullptr;
    host::Semaphore* done;
    {
        host::PlainGuard guard(g_state);
        done = g_done;
        g_done = nullptr;
    }
    if (mutex) {
        mutex->Close();
        delete mutex;
    }
    if (done) {
        done->Close();
        done->Release();
    }
}

}  // namespace k7q
