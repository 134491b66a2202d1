// What fibres, thunks and callbacks lend the thread core: its service hooks and the drops of
// their per-thread state.
#pragma once

#include "launcher/core/threads/threads.h"

namespace k7q {

// appCall, leaveApplication, enqueueCallback, hasPauseCallbacks and isThunk always;
// runThread and leaveThreadRun only with stack switching on (the thread core sizes its OS
// stacks by whether runThread is set).
ThreadCoreHooks StackSwitchThreadCoreHooks();

// Installs the hooks above, the per-thread state drops (callbacks, thunk, fibre) and the wake
// handler of the callbacks.
// Call after the stack-switch settings have been read.
void StackSwitchInstallThreadHooks();

}  // namespace k7q
