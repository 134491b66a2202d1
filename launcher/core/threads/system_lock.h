// The global system lock: every application call that is not lock-free holds it; callbacks
// into the application and waiting yields release it.
#pragma once

#include "launcher/core/threads/thread_record.h"

namespace k7q {

void SystemLockCreate();
void SystemLockDestroy();
void SystemLockAcquire();
void SystemLockRelease();
// With thunks off the lock is never taken.
void SystemLockSetThunksOff(bool off);
bool SystemLockThunksOff();
// Whether the calling thread holds the lock (false while the lock does nothing).
bool SystemLockHeldByCaller();

// The call bracket of every wrapped API call.
void k7qDeviceLoaderCallStart(bool takeLock, const void* function);
void k7qDeviceLoaderCallDone(bool releaseLock, const void* function);
// The same brackets for a caller that has read its thread record already (the thunks read it
// once per carried call). Inline: a lock-free call only marks its function.
// The locked half: takes the lock, then acts on a pending cancellation.
void CallBracketLock(ThreadRecord* record);
inline void CallBracketStart(ThreadRecord* record, bool takeLock, const void* function) {
    if (record && record->directCall) return;
    if (takeLock) CallBracketLock(record);
    if (record) record->errors.currentApi = function;
}
inline void CallBracketDone(ThreadRecord* record, bool releaseLock) {
    if (record && record->directCall) return;
    if (releaseLock) SystemLockRelease();
    if (record) record->errors.currentApi = nullptr;
}

// Around calls from the launcher into the application.
void CallbackBracketBegin();
void CallbackBracketEnd();

// Ends the calling application thread when a pending cancellation is acted on; installed by
// the thread core.
using ThreadCancelHandler = void (*)();
void CallBracketSetCancelHandler(ThreadCancelHandler handler);

}  // namespace k7q
