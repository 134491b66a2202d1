/*
 * Gathers the services that fibres, thunks and callbacks lend to the thread core and registers
 * them in one call. The small adapters only bend signatures to what the hooks expect.
 * StackSwitchThreadCoreHooks looks at the stack-switch setting once, when the table is built, so a
 * later change of the setting does not alter hooks already installed.
 */
#include "launcher/core/fibres/stack_switch_hooks.h"

#include "launcher/core/callbacks/callbacks.h"
#include "launcher/core/fibres/fibres.h"
#include "launcher/core/fibres/stack_switch.h"
#include "launcher/core/threads/thread_record.h"
#include "launcher/core/fibres/thunks.h"

namespace k7q {
namespace {

uint64_t AppCall(void* function, int argumentCount, const uintptr_t* arguments) {
    return AppCallbackCall(function, argumentCount, arguments);
}

void LeaveApplication(int32_t) { AppFibreLeave(); }

bool IsThunk(const void* function) { return DynamicThunkTarget(function) != nullptr; }

void CallbacksDrop() {
    // A thread without a record is skipped, since the detach needs its application thread.
    if (ThreadRecord* record = ThreadRecordGet()) CallbackThreadDetach(record->appThread);
}
void ThunkDrop() { OnSystemStackSet(false); }
void FibreDrop() { FibreThreadFree(); }

// A null target is turned into -1 in place of a thread id.
void Wake(AppThreadRecord* target) { ThreadWakeScan(target ? AppThreadId(target) : -1); }

}  // namespace

ThreadCoreHooks StackSwitchThreadCoreHooks() {
    ThreadCoreHooks hooks = {};
    hooks.appCall = AppCall;
    hooks.leaveApplication = LeaveApplication;
    hooks.enqueueCallback = CallbackThreadEnqueue;
    hooks.hasPauseCallbacks = CallbackThreadHasPauseCallbacks;
    hooks.isThunk = IsThunk;
    // Left out, both members stay null from the empty initialiser.
    if (StackSwitchEnabled()) {
        hooks.runThread = AppThreadRun;
        hooks.leaveThreadRun = AppThreadLeave;
    }
    return hooks;
}

void StackSwitchInstallThreadHooks() {
    ThreadCoreSetHooks(StackSwitchThreadCoreHooks());
    ThreadStateHooksSet(ThreadStateOwner::kCallbacks, nullptr, CallbacksDrop);
    ThreadStateHooksSet(ThreadStateOwner::kThunk, nullptr, ThunkDrop);
    ThreadStateHooksSet(ThreadStateOwner::kFibre, nullptr, FibreDrop);
    CallbackSetWakeHandler(Wake);
}

}  // namespace k7q
