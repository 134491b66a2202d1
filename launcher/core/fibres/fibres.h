// A small per-thread fibre library over our own context switch: at most three contexts per
// thread (its own included), and calls carried from one context to another and back.
// Calls launcher/host's context switch and stacks, the thread records and the configuration.
#pragma once

#include <cstddef>
#include <cstdint>

#include "launcher/host/host_context.h"
#include "launcher/host/host_stack.h"

namespace k7q {

using FibreRoutine = int32_t (*)(void* userData);
constexpr int kFibreCallArgs = 12;
using FibreCallFunction = uint64_t (*)(const uintptr_t* args);

struct FibreContext {
    host::Stack stack;        // the owned stack (empty for the thread's own context)
    int64_t stackSize;        // -1 for the thread's own context
    bool ownsStack;
    bool started;
    bool done;
    bool callPending;
    FibreRoutine routine;
    void* userData;
    int32_t result;
    FibreContext* parent;     // where the routine returns to when it ends
    host::Context machine;    // saved registers while suspended
    void* guardPage;          // the no-access page below the stack, or null
    FibreContext* returnTo;   // the context that made the pending call
    FibreCallFunction callFunction;
    int32_t callArgCount;
    uintptr_t callArgs[kFibreCallArgs];
    uint64_t callResult;
};

constexpr int kFibreSlots = 3;

struct FibreTable {
    FibreContext* current;
    FibreContext* own;
    FibreContext* appStack;   // the last context created: the application stack
    bool used[kFibreSlots];
    uint32_t counter;         // rotating start of the slot search
    FibreContext slots[kFibreSlots];
};

// Makes sure the calling thread has its table and own context; null when out of memory.
FibreTable* FibreThreadInit();
// Releases the thread's contexts and its table (thread end).
void FibreThreadFree();

namespace fibre_detail {
// Read inline by the switch and the carried calls: one thread-local load each.
[[gnu::tls_model("initial-exec")]] extern constinit thread_local FibreTable* t_table;

// Comparisons without a loop or a division.
inline bool Resumable(const FibreTable* table, const FibreContext* context) {
    static_assert(kFibreSlots == 3);
    const FibreContext* slots = table->slots;
    return ((context == &slots[0] && table->used[0]) || (context == &slots[1] && table->used[1]) ||
            (context == &slots[2] && table->used[2])) &&
           !context->done;
}

// Runs the calls that other contexts carry to self, each time switching back to the caller,
// until control comes back with nothing pending.
void ServeCallsPending(FibreTable* table, FibreContext* self);
FibreContext* OwnMade();
}  // namespace fibre_detail

// The table of the calling thread if it has one, without creating it.
inline FibreTable* FibreThreadTable() { return fibre_detail::t_table; }

FibreContext* FibreCurrent();
inline FibreContext* FibreOwn() {
    FibreTable* table = fibre_detail::t_table;
    return __builtin_expect(table != nullptr, 1) ? table->own : fibre_detail::OwnMade();
}
FibreContext* FibreAppStack();

// A new context running routine(userData) on a stack of stackSize bytes; null when no slot is
// free or the stack cannot be mapped.
FibreContext* FibreCreate(FibreRoutine routine, size_t stackSize, void* userData);
// Runs context until it switches away; false for a context that is not this thread's or is
// done. Inline: a switch is the check, the register switch and one look for served calls.
inline bool FibreSwitchTo(FibreContext* context) {
    FibreTable* table = fibre_detail::t_table;
    if (__builtin_expect(table == nullptr, 0)) {
        FibreThreadInit();
        return false;
    }
    FibreContext* self = table->current;
    if (context == self) return true;
    if (__builtin_expect(!fibre_detail::Resumable(table, context), 0)) return false;
    table->current = context;
    host::ContextSwitch(&self->machine, &context->machine);
    if (__builtin_expect(self->callPending, 0)) fibre_detail::ServeCallsPending(table, self);
    return true;
}
// Runs function(args) on context's stack and returns its result (at once when context is the
// current one). Calls nest: the function may call back into the caller's context.
uint64_t FibreCall(FibreContext* context, FibreCallFunction function, int32_t argCount,
                   const uintptr_t* args);
// Ends the current context with value and switches to target (null: its parent). Returns
// only when the request is refused.
void FibreExit(FibreContext* target, int32_t value);
// Switches to context until it is done, releases it and returns its result.
int32_t FibreJoin(FibreContext* context);
void FibreRelease(FibreContext* context);

// Whether address lies in a guard page of one of the calling thread's contexts (for the crash
// report, which runs on the alternate signal stack).
bool FibreGuardPageContains(const void* address);
// The context of the calling thread whose guard page holds address, or null.
FibreContext* FibreGuardPageOwner(const void* address);

}  // namespace k7q
