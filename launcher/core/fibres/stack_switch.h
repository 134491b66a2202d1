// Stack switching: the application runs on its own stack; wrapped system calls are carried
// to the thread's system stack and callbacks back to the application stack. Also the
// fibre subsystem's start and stop.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "launcher/core/fibres/fibres.h"

namespace k7q {

// Subsystem start and stop (wired into the device table).
int FibreDeviceStart();
void FibreDeviceStop();

// The 48 KB execute-read-write region for code generated at run time by the graphics part;
// null while the subsystem is stopped.
void* DynamicFuncsRegion();
constexpr size_t kDynamicFuncsSize = 0xC000;

// Reads SysStackSwitch (written back as "1" or "0"), SysErrorStrings and DisableThunks.
void StackSwitchSettingsRead();
// The same settings given directly.
void StackSwitchConfigure(bool stackSwitch, bool errorStrings, bool disableThunks);

// Whether the thread extension is in use (thread core running and DisableThreads off);
// ThreadsAvailable unless replaced.
using ThreadExtensionQuery = bool (*)();
void StackSwitchSetThreadExtensionQuery(ThreadExtensionQuery query);

bool StackSwitchEnabled();
bool ThunksEnabled();
// The thunks-off flag of the last settings read: the global lock does nothing while set.
bool ThunksOff();
// DisableThunks, or no reason for thunks at all: callers get the functions themselves.
bool ThunksUnwanted();

namespace stack_switch_detail {
extern std::atomic<bool> g_stackSwitch;
struct ThreadState {
    bool onSystemStack;
    // Lowest live address of each side while a call runs on the other one (null: none).
    void* systemLow;
    void* appLow;
};
// One thread-local block, read inline by every carried call.
[[gnu::tls_model("initial-exec")]] extern constinit thread_local ThreadState t_state;
}  // namespace stack_switch_detail

// The calling thread's on-the-system-stack flag: set while a wrapped call that was carried
// over from the application stack runs.
inline bool OnSystemStack() { return stack_switch_detail::t_state.onSystemStack; }
inline void OnSystemStackSet(bool value) { stack_switch_detail::t_state.onSystemStack = value; }

// Runs function(argument) on the thread's system stack when the caller is on another context
// of this thread and stack switching is on; false (nothing run) otherwise. The wrapped calls'
// carrier: the system context stays suspended and the call runs below its frames, so that no
// context switch is needed.
inline bool StackSwitchCarryToSystem(void (*function)(void*), void* argument) {
    using namespace stack_switch_detail;
    if (!g_stackSwitch.load(std::memory_order_relaxed)) return false;
    FibreTable* table = FibreThreadTable();
    if (!table || table->current == table->own) return false;
    ThreadState& state = t_state;
    // The system context is suspended: its frames end at its saved stack pointer, or at the
    // lowest point of a call that is carrying a callback over to this side.
    void* top = state.systemLow ? state.systemLow : table->own->machine.sp;
    FibreContext* from = table->current;
    table->current = table->own;
    k7q_host_call_on_stack(argument, function, top, &state.appLow);
    table->current = from;
    return true;
}

// Runs an application function on the application stack (callbacks); called directly
// without stack switching or on a thread that has no application stack.
uint64_t AppStackCall(const void* function, uintptr_t a0, uintptr_t a1, uintptr_t a2,
                      uintptr_t a3, uintptr_t a4, uintptr_t a5);

// Runs routine(parameter) on a new application stack of stackSize bytes to its end and returns
// its result (0 when the stack cannot be made).
using AppStackRoutine = int32_t (*)(void* parameter);
int32_t AppStackRun(AppStackRoutine routine, void* parameter, size_t stackSize);

// Called on the application stack when a routine run by AppStackRun has returned (the thread
// core's "run is over"); null for none.
using AppStackRunOverFn = void (*)();
void AppStackSetRunOver(AppStackRunOverFn runOver);

// An application thread's function on its own application stack of stackSize bytes (0: the
// SysStackSize setting); called directly without stack switching. Returns its result, or the
// value given to AppThreadLeave.
int32_t AppThreadRun(int32_t (*function)(void*), void* argument, int32_t stackSize,
                     int32_t stackOption);
// Leaves the calling thread's AppThreadRun with exitValue; its application stack is never
// resumed. Returns only when no such run is active on this thread.
void AppThreadLeave(int32_t exitValue);

// The application module's entry: called with null it runs the application.
using AppEntryFunction = const char* (*)(void* table);
// Runs entry(null) on the application's fibre (with stack switching on its own application
// stack of stackSize bytes) and returns 0 when control is back on the loader.
int AppFibreRun(AppEntryFunction entry, size_t stackSize);
// Leaves the application's fibre for the loader; it is never resumed. Returns only when no
// application fibre runs on this thread.
void AppFibreLeave();
// Which stack of the calling thread has its guard page at address: "the application fibre",
// "the application stack", "a fibre", or null for none. Safe in a signal handler.
const char* StackGuardOwnerName(const void* address);

// Breaks into a debugger when one is attached; nothing otherwise.
void DebugBreakIfAttached();

}  // namespace k7q
