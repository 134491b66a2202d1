// The run-on-OS-thread call: launcher code on an application thread has a function run on
// the UI thread (one call at a time) and gets its result and any error it raised back.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace k7q {

namespace host {
class Semaphore;
}
struct AppThreadRecord;

constexpr int kOsCallMaxArguments = 12;

// Functions take up to twelve word arguments; pass every variadic argument as uintptr_t.
using OsCallFunction = uintptr_t (*)(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                                     uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                                     uintptr_t, uintptr_t);

// Waits for the result. Off the thread core or on a thread that is not an application
// thread (the UI thread among them) the function runs at once on the calling thread.
uintptr_t ThreadRunOnOS(OsCallFunction function, int count, ...);
// Returns at once with the result of the last call that completed.
uintptr_t ThreadRunOnOSAsync(OsCallFunction function, int count, ...);
uintptr_t ThreadRunOnOSV(OsCallFunction function, bool async, int count, va_list arguments);
uintptr_t ThreadCallDirect(OsCallFunction function, int count, const uintptr_t* arguments);

// The UI thread's side: runs the pending call, if any; true when one was served.
bool ThreadRunOnOSServe();
// The UI thread's wait on a semaphore that keeps serving calls: 0 taken, 1 timed out.
int ThreadUiWait(host::Semaphore* handle, int32_t timeoutMs);
// While the UI thread serves a call: the application thread that made it, else null.
AppThreadRecord* OsCallCaller();

// Thread-core start and stop.
void OsCallStart();
void OsCallStop();

}  // namespace k7q
