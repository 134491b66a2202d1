/*
 * Runs application code on a stack apart from the system's and carries calls from the system side
 * over to it. AppFibreRun and AppThreadRun both reach AppStackRun when switching is on, which
 * creates a fibre and joins it; AppStackCall later enters that fibre's stack from the system side.
 * The per-thread t_state records which side is running and the low marks of wrapped calls.
 * AppThreadLeave and AppFibreLeave abandon a run midway, so the code they return to must reset
 * this state and the fibre table by hand.
 */
#include "launcher/core/fibres/stack_switch.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "launcher/core/config/config.h"
#include "launcher/core/debug/debug.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/fibres/fibres.h"
#include "launcher/core/threads/system_lock.h"
#include "launcher/core/threads/thread_record.h"
#include "launcher/core/threads/threads.h"
#include "launcher/host/host_context.h"
#include "launcher/host/host_signal_stack.h"
#include "launcher/host/host_stack.h"

namespace k7q {
namespace {

using stack_switch_detail::g_stackSwitch;
using stack_switch_detail::t_state;
std::atomic<bool> g_errorStrings{true};
std::atomic<bool> g_disableThunks{false};
// A snapshot taken by StackSwitchConfigure. ThunksEnabled instead asks the thread query again at
// each call, so the two can differ after the query's answer changes.
std::atomic<bool> g_thunksOff{false};
std::atomic<ThreadExtensionQuery> g_threadQuery{ThreadsAvailable};
std::atomic<AppStackRunOverFn> g_runOver{nullptr};
void* g_dynamicFuncs = nullptr;


// The pointer is loaded once so that the null test and the call use the same value; a null query
// counts as not in use.
bool ThreadExtensionInUse() {
    ThreadExtensionQuery query = g_threadQuery.load();
    return query && query();
}

using SixWordFunction = uint64_t (*)(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                                     uintptr_t);

uint64_t CallSix(const void* function, const uintptr_t* a) {
    auto f = reinterpret_cast<SixWordFunction>(const_cast<void*>(function));
    return f(a[0], a[1], a[2], a[3], a[4], a[5]);
}

// Unpacks the layout built by AppStackCall: word 0 is the function, words 1 to 6 its arguments.
uint64_t CallOnAppStack(const uintptr_t* args) {
    return CallSix(reinterpret_cast<const void*>(args[0]), args + 1);
}

struct AppCallBlock {
    uintptr_t args[7];  // function, then six argument words
    uint64_t result;
};
void RunAppCall(void* block) {
    auto* call = static_cast<AppCallBlock*>(block);
    call->result = CallOnAppStack(call->args);
}

// Lives in AppStackRun's frame, which stays in place while FibreJoin waits for the fibre.
struct RunBlock {
    AppStackRoutine routine;
    void* parameter;
};

int32_t AppStackMain(void* block) {
    auto* run = static_cast<RunBlock*>(block);
    int32_t result = run->routine(run->parameter);
    // Runs still on the application stack after the routine returns; a run left through a jump or
    // a context switch skips it.
    if (AppStackRunOverFn runOver = g_runOver.load()) runOver();
    return result;
}

// The loader side of the application's fibre on this thread.
struct AppFibre {
    // Where AppFibreRun waits; both the normal end and AppFibreLeave switch to it.
    host::Context loader;
    host::Context fibre;
    host::Stack stack;
    AppEntryFunction entry;
    size_t stackSize;
    // A copy of g_stackSwitch taken at the start, so the stack size and the path chosen in
    // AppFibreMain agree even if the setting changes.
    bool switching;
    bool left;  // through AppFibreLeave
};
// Set only while AppFibreRun waits for its fibre; a nested AppFibreRun on the same thread returns
// at once because of it.
thread_local AppFibre* t_appFibre = nullptr;

int32_t RunEntry(void* entry) {
    reinterpret_cast<AppEntryFunction>(entry)(nullptr);
    return 0;
}

// One application thread's run; the jump buffer brings AppThreadLeave back to it.
struct ThreadRun {
    // Five words is the buffer size __builtin_setjmp requires.
    void* jump[5];
    int32_t (*function)(void*);
    void* argument;
    int32_t result;
};
thread_local ThreadRun* t_threadRun = nullptr;

int32_t ThreadFunctionMain(void* block) {
    auto* run = static_cast<ThreadRun*>(block);
    return run->function(run->argument);
}

// With switching on, this stack serves as the system side and AppStackRun makes a second one for
// the entry; otherwise the entry runs right here. The final switch is never resumed, hence the
// trap.
void AppFibreMain(void* argument) {
    auto* fibre = static_cast<AppFibre*>(argument);
    if (fibre->switching)
        AppStackRun(RunEntry, reinterpret_cast<void*>(fibre->entry), fibre->stackSize);
    else
        fibre->entry(nullptr);
    host::ContextSwitch(&fibre->fibre, &fibre->loader);
    __builtin_trap();
}

}  // namespace

namespace stack_switch_detail {
std::atomic<bool> g_stackSwitch{true};
constinit thread_local ThreadState t_state = {};
}  // namespace stack_switch_detail

// An unhandled SIGTRAP ends the process, so it is raised only with a debugger present.
void DebugBreakIfAttached() {
    if (k7qDebugIsDebuggerPresent()) raise(SIGTRAP);
}

int FibreDeviceStart() {
    void* region = mmap(nullptr, kDynamicFuncsSize, PROT_READ | PROT_WRITE | PROT_EXEC,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // A failed mapping is kept as null rather than MAP_FAILED, and the start still reports 0, so
    // users of DynamicFuncsRegion must expect null.
    g_dynamicFuncs = region == MAP_FAILED ? nullptr : region;
    host::SignalStackInstall();
    return 0;
}

void FibreDeviceStop() {
    if (g_dynamicFuncs) munmap(g_dynamicFuncs, kDynamicFuncsSize);
    g_dynamicFuncs = nullptr;
    // Cleared before the fibres go, so later AppStackCalls run in place. FibreThreadFree releases
    // the calling thread's table only.
    g_stackSwitch = false;
    FibreThreadFree();
}

void* DynamicFuncsRegion() { return g_dynamicFuncs; }

void StackSwitchSettingsRead() {
    bool stackSwitch = ConfigGetK7qBoolOr("SysStackSwitch", 1);
    // The value in effect is stored back, so an absent setting becomes "1".
    ConfigSet("K7Q", "SysStackSwitch", stackSwitch ? "1" : "0", true);
    bool errorStrings = ConfigGetK7qBoolOr("SysErrorStrings", 1);
    bool disable = ConfigGetK7qBoolOr("DisableThunks", 0);
    StackSwitchConfigure(stackSwitch, errorStrings, disable);
}

void StackSwitchConfigure(bool stackSwitch, bool errorStrings, bool disableThunks) {
    g_stackSwitch = stackSwitch;
    g_errorStrings = errorStrings;
    g_disableThunks = disableThunks;
    // Thunks go off when disabled outright or when nothing needs them: with error strings, thread
    // extension and stack switch all off the result is true, while turning on any one of the three
    // makes it false unless disableThunks is set.
    g_thunksOff = disableThunks || (!errorStrings && !ThreadExtensionInUse() && !stackSwitch);
    SystemLockSetThunksOff(g_thunksOff);
}

void StackSwitchSetThreadExtensionQuery(ThreadExtensionQuery query) { g_threadQuery = query; }

bool StackSwitchEnabled() { return g_stackSwitch; }

bool ThunksEnabled() {
    if (g_disableThunks) return false;
    return g_errorStrings || ThreadExtensionInUse() || g_stackSwitch;
}

bool ThunksOff() { return g_thunksOff; }

bool ThunksUnwanted() { return !ThunksEnabled(); }


// Calls in place when switching is off, or when no unfinished application stack exists. A call
// made while t_state does not say system stack is reported but still carried out.
uint64_t AppStackCall(const void* function, uintptr_t a0, uintptr_t a1, uintptr_t a2,
                      uintptr_t a3, uintptr_t a4, uintptr_t a5) {
    if (!function) return 0;
    uintptr_t args[7] = {reinterpret_cast<uintptr_t>(function), a0, a1, a2, a3, a4, a5};
    FibreContext* app = FibreAppStack();
    if (!g_stackSwitch || !app || app->done) return CallSix(function, args + 1);
    if (!t_state.onSystemStack) {
        ErrorReport("stack switch error");
        DebugBreakIfAttached();
    }
    FibreTable* table = FibreThreadTable();
    if (table->current == app) return CallSix(function, args + 1);
    t_state.onSystemStack = false;
    uint64_t result;
    // Two ways onto the application stack: with appLow set the call starts at that mark on the
    // same stack, otherwise FibreCall resumes the suspended fibre to serve it.
    if (t_state.appLow) {
        // Inside a wrapped call: the application side waits below its low mark.
        AppCallBlock call;
        std::memcpy(call.args, args, sizeof(args));
        FibreContext* from = table->current;
        // This path bypasses the fibre library's switch, so current is set and put back by hand;
        // nested fibre calls rely on it.
        table->current = app;
        k7q_host_call_on_stack(&call, RunAppCall, t_state.appLow, &t_state.systemLow);
        table->current = from;
        result = call.result;
    } else {
        result = FibreCall(app, CallOnAppStack, 7, args);
    }
    t_state.onSystemStack = true;
    return result;
}

// Returns 0 when no fibre can be made, the same as a routine that returned 0. The side flag is
// saved and restored because the caller may be on either side.
int32_t AppStackRun(AppStackRoutine routine, void* parameter, size_t stackSize) {
    RunBlock block = {routine, parameter};
    FibreContext* context = FibreCreate(AppStackMain, stackSize, &block);
    if (!context) {
        ErrorReport("Out of memory creating fibre with stack size %d", static_cast<int>(stackSize));
        DebugBreakIfAttached();
        return 0;
    }
    bool saved = t_state.onSystemStack;
    t_state.onSystemStack = false;
    int32_t result = FibreJoin(context);
    t_state.onSystemStack = saved;
    return result;
}

void AppStackSetRunOver(AppStackRunOverFn runOver) { g_runOver = runOver; }

int32_t AppThreadRun(int32_t (*function)(void*), void* argument, int32_t stackSize,
                     int32_t stackOption) {
    if (!function) return 0;
    if (!g_stackSwitch) return function(argument);
    int64_t size = stackSize > 0 ? stackSize : ConfigGetK7qIntOr("SysStackSize", 0x80000);
    // Rounds up to whole 4096-byte pages: 5000 + 4095 = 9095 gives 8192, while 4096 stays 4096. A
    // size of zero or less takes the configured value, 0x80000 by default.
    size = (size + 4095) & ~int64_t{4095};
    ThreadRun run = {};
    run.function = function;
    run.argument = argument;
    // Runs can nest on a thread; AppThreadLeave ends the innermost, and the outer one becomes
    // reachable again afterwards.
    ThreadRun* outer = t_threadRun;
    t_threadRun = &run;
    // Returns 0 at first, and again with 1 when AppThreadLeave jumps here, with run.result already
    // stored.
    if (__builtin_setjmp(run.jump) == 0) {
        run.result = AppStackRun(ThreadFunctionMain, &run, static_cast<size_t>(size));
    } else {
        // Left from inside the run: back on the system stack, the application stack is dropped.
        if (FibreTable* table = FibreThreadTable()) {
            // The jump skipped FibreJoin, so current still names the abandoned fibre, and
            // FibreRelease refuses the current context until this moves it.
            table->current = table->own;
            if (table->appStack) FibreRelease(table->appStack);
        }
        t_state.onSystemStack = false;
        // The marks may point into the stack just dropped; a stale appLow would send the next
        // AppStackCall there.
        t_state.systemLow = t_state.appLow = nullptr;
        if (ThreadRecord* record = ThreadRecordGet()) record->errors.currentApi = nullptr;
    }
    t_threadRun = outer;
    return run.result;
}

// The exit value travels in the run because __builtin_longjmp can pass only 1. Returns to the
// caller when no run is active.
void AppThreadLeave(int32_t exitValue) {
    ThreadRun* run = t_threadRun;
    if (!run) return;
    run->result = exitValue;
    __builtin_longjmp(run->jump, 1);
}

// Returns 0 on every path, so the result says nothing about whether the entry ran.
int AppFibreRun(AppEntryFunction entry, size_t stackSize) {
    if (!entry || t_appFibre) return 0;
    AppFibre fibre = {};
    fibre.entry = entry;
    fibre.stackSize = stackSize;
    fibre.switching = g_stackSwitch;
    size_t fibreSize = stackSize;
    // Without switching, the entry and the system code share this stack, so the platform's share
    // is added: 0x100000 becomes 0x120000 by default.
    if (!fibre.switching)
        fibreSize += static_cast<size_t>(ConfigGetK7qIntOr("SysStackSizePlatform", 0x20000));
    if (!host::StackAllocate(fibreSize, &fibre.stack)) {
        ErrorReport("Out of memory creating fibre with stack size %d", static_cast<int>(fibreSize));
        DebugBreakIfAttached();
        return 0;
    }
    // Both states are noted before the application runs, so that cleanup undoes only what it left
    // behind: a table made during the run is freed whole, and a lock the caller already held is
    // not released.
    bool hadTable = FibreThreadTable() != nullptr;
    bool lockHeld = SystemLockHeldByCaller();
    host::ContextMake(&fibre.fibre, fibre.stack.base, fibre.stack.size, AppFibreMain, &fibre);
    t_appFibre = &fibre;
    host::ContextSwitch(&fibre.loader, &fibre.fibre);
    t_appFibre = nullptr;
    t_state.onSystemStack = false;
    t_state.systemLow = t_state.appLow = nullptr;
    if (fibre.left) {
        // Left from inside a wrapped call: its bracket never closed.
        if (!lockHeld)
            while (SystemLockHeldByCaller()) SystemLockRelease();
        if (ThreadRecord* record = ThreadRecordGet()) record->errors.currentApi = nullptr;
    }
    // Back on the loader: the application's contexts are never resumed.
    if (FibreTable* table = FibreThreadTable()) {
        if (!hadTable) {
            FibreThreadFree();
        } else {
            // own must be current before the loop, or FibreRelease would refuse the context that
            // was running. Unused slots are ignored there.
            table->current = table->own;
            for (auto& slot : table->slots)
                if (&slot != table->own) FibreRelease(&slot);
        }
    }
    // Only now, back on the loader's stack, can the fibre's stack be freed.
    host::StackFree(&fibre.stack);
    return 0;
}

// The application fibre is checked separately because its stack belongs to AppFibreRun and is in
// no FibreTable slot.
const char* StackGuardOwnerName(const void* address) {
    if (AppFibre* fibre = t_appFibre; fibre && host::StackGuardContains(fibre->stack, address))
        return "the application fibre";
    FibreContext* owner = FibreGuardPageOwner(address);
    if (!owner) return nullptr;
    return owner == FibreAppStack() ? "the application stack" : "a fibre";
}

void AppFibreLeave() {
    AppFibre* fibre = t_appFibre;
    if (!fibre) return;
    // Tells AppFibreRun that open calls were cut off. The context saved below lies on the stack
    // being left and is never resumed, so with a fibre active this does not return.
    fibre->left = true;
    host::Context abandoned;
    host::ContextSwitch(&abandoned, &fibre->loader);
}

}  // namespace k7q
