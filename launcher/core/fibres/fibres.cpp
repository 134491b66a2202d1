/*
 * Runs up to three contexts per thread that share one FibreTable, where current names the context
 * now running. FibreCreate prepares a fibre without starting it; FibreJoin switches to it until
 * FibreExit marks it done, then frees its slot. FibreCall leaves a request in the target's own
 * fields and switches there, and the target serves it on its own stack before switching back. Any
 * switch therefore has to update current first and look for a pending call once control returns.
 */
#include "launcher/core/fibres/fibres.h"

#include <cstring>
#include <new>

#include "launcher/core/memory/heap.h"
#include "launcher/host/host_signal_stack.h"

namespace k7q {
namespace {

using fibre_detail::t_table;

// Same slot test as Resumable but without the done check, so that a finished context can still be
// joined and released.
bool InTable(const FibreTable* table, const FibreContext* context) {
    const FibreContext* slots = table->slots;
    return (context == &slots[0] && table->used[0]) || (context == &slots[1] && table->used[1]) ||
           (context == &slots[2] && table->used[2]);
}

// The calling thread's table, made on first use; the made case stays out of line.
inline FibreTable* ThreadFibreTable() {
    FibreTable* table = t_table;
    return __builtin_expect(table != nullptr, 1) ? table : FibreThreadInit();
}

// The search starts at counter, one past the last slot taken. With slots 0 to 2 taken counter is
// 3; if slot 1 is then released, the search tries 3 % 3 = 0, finds it used, and takes 1. A slot is
// cleared when taken, so callers fill in only what differs from zero.
FibreContext* SlotTake(FibreTable* table) {
    for (int n = 0; n < kFibreSlots; ++n) {
        int i = static_cast<int>((table->counter + n) % kFibreSlots);
        if (!table->used[i]) {
            table->used[i] = true;
            table->counter = static_cast<uint32_t>(i + 1);
            table->slots[i] = FibreContext{};
            return &table->slots[i];
        }
    }
    return nullptr;
}

// The context must point into table->slots, since the index comes from pointer subtraction.
// Clearing it forgets the stack, so an owned stack has to be freed beforehand.
void SlotFree(FibreTable* table, FibreContext* context) {
    int i = static_cast<int>(context - table->slots);
    *context = FibreContext{};
    table->used[i] = false;
}

inline void ServeCalls(FibreTable* table, FibreContext* self) {
    if (__builtin_expect(self->callPending, 0)) fibre_detail::ServeCallsPending(table, self);
}

// current changes before the switch because the target reads it as its own identity as soon as it
// runs. The line after the switch runs only when some context switches back to self, perhaps with
// a call to serve.
void Resume(FibreTable* table, FibreContext* target) {
    FibreContext* self = table->current;
    table->current = target;
    host::ContextSwitch(&self->machine, &target->machine);
    ServeCalls(table, self);
}

void FibreEntry(void* argument) {
    auto* context = static_cast<FibreContext*>(argument);
    context->started = true;
    FibreTable* table = t_table;
    // FibreCall may target a fibre that was never started: the call is served here first, and the
    // routine begins only once control comes back with nothing pending.
    ServeCalls(table, context);
    int32_t result = context->routine(context->userData);
    FibreExit(nullptr, result);
    // Refused (no valid target): nothing to return to; never resume garbage.
    __builtin_trap();
}

}  // namespace

namespace fibre_detail {

constinit thread_local FibreTable* t_table = nullptr;

void ServeCallsPending(FibreTable* table, FibreContext* self) {
    while (self->callPending) {
        // The flag, returnTo and the arguments are taken out before the function runs, because a
        // nested call to this context overwrites the same fields.
        self->callPending = false;
        FibreContext* back = self->returnTo;
        uintptr_t args[kFibreCallArgs];
        std::memcpy(args, self->callArgs, sizeof(args));
        self->callResult = self->callFunction(args);
        table->current = back;
        host::ContextSwitch(&self->machine, &back->machine);
    }
}

FibreContext* OwnMade() {
    FibreTable* table = FibreThreadInit();
    return table ? table->own : nullptr;
}

}  // namespace fibre_detail

FibreTable* FibreThreadInit() {
    if (t_table) return t_table;
    void* block = OsMallocChecked(sizeof(FibreTable), true);
    if (!block) return nullptr;
    auto* table = new (block) FibreTable{};
    // The table is fresh, so the thread's own context gets slot 0, leaving two for created fibres.
    // Its ownsStack stays false, which keeps the thread's real stack from being freed.
    FibreContext* own = SlotTake(table);
    own->stackSize = -1;
    own->started = true;
    table->own = own;
    table->current = own;
    t_table = table;
    // A fault that exhausts one of this thread's stacks is reported on the signal stack.
    host::SignalStackInstall();
    return table;
}

// Has to run on the thread's own stack, as it frees each fibre stack the table owns, even that of
// the current context.
void FibreThreadFree() {
    FibreTable* table = t_table;
    if (!table) return;
    for (int i = 0; i < kFibreSlots; ++i)
        if (table->used[i] && table->slots[i].ownsStack) host::StackFree(&table->slots[i].stack);
    table->~FibreTable();
    OsFree(table);
    t_table = nullptr;
    host::SignalStackRemove();
}

FibreContext* FibreCurrent() {
    FibreTable* table = ThreadFibreTable();
    return table ? table->current : nullptr;
}

FibreContext* FibreAppStack() {
    FibreTable* table = t_table;
    return table ? table->appStack : nullptr;
}

// The fibre starts suspended with own as parent, and becomes the application stack until another
// is created or it is released. If the stack can't be allocated the slot is given back.
FibreContext* FibreCreate(FibreRoutine routine, size_t stackSize, void* userData) {
    FibreTable* table = FibreThreadInit();
    if (!table || !routine) return nullptr;
    FibreContext* context = SlotTake(table);
    if (!context) return nullptr;
    if (!host::StackAllocate(stackSize, &context->stack)) {
        SlotFree(table, context);
        return nullptr;
    }
    context->stackSize = static_cast<int64_t>(stackSize);
    context->ownsStack = true;
    context->routine = routine;
    context->userData = userData;
    context->parent = table->own;
    context->guardPage = context->stack.guard;
    host::ContextMake(&context->machine, context->stack.base, context->stack.size, FibreEntry,
                      context);
    table->appStack = context;
    return context;
}

// At most 12 words are carried and the rest are zero: 7 arguments leave words 7 to 11 at zero. A
// refused call returns 0, which can't be told apart from a function that returned 0.
uint64_t FibreCall(FibreContext* context, FibreCallFunction function, int32_t argCount,
                   const uintptr_t* args) {
    FibreTable* table = ThreadFibreTable();
    uintptr_t words[kFibreCallArgs] = {};
    if (argCount > kFibreCallArgs) argCount = kFibreCallArgs;
    for (int32_t i = 0; i < argCount; ++i) words[i] = args[i];
    if (!table || !function) return 0;
    if (context == table->current) return function(words);
    if (!fibre_detail::Resumable(table, context)) return 0;
    context->callFunction = function;
    context->callArgCount = argCount;
    std::memcpy(context->callArgs, words, sizeof(words));
    context->returnTo = table->current;
    context->callPending = true;
    Resume(table, context);
    return context->callResult;
}

void FibreExit(FibreContext* target, int32_t value) {
    FibreTable* table = t_table;
    if (!table) return;
    FibreContext* self = table->current;
    if (self == table->own) return;
    if (!target) target = self->parent ? self->parent : table->own;
    if (!fibre_detail::Resumable(table, target) || target == self) return;
    // Set only after the target has been accepted, so a refused exit leaves the context resumable.
    // Once done is set, Resumable rejects it.
    self->result = value;
    self->done = true;
    table->current = target;
    host::ContextSwitch(&self->machine, &target->machine);
}

int32_t FibreJoin(FibreContext* context) {
    FibreTable* table = FibreThreadInit();
    if (!table || !InTable(table, context) || context == table->own ||
        context == table->current)
        return 0;
    // The routine may switch away before it ends, so each pass resumes it until done. The result
    // is read before FibreRelease, which clears the slot.
    while (!context->done)
        if (!FibreSwitchTo(context)) break;
    int32_t result = context->result;
    FibreRelease(context);
    return result;
}

void FibreRelease(FibreContext* context) {
    FibreTable* table = t_table;
    if (!table || !InTable(table, context)) return;
    // The current context's stack is in use and own must last as long as the table, so both are
    // refused; callers that drop a running fibre move current away first.
    if (context == table->current || context == table->own) return;
    if (context->ownsStack) host::StackFree(&context->stack);
    if (table->appStack == context) table->appStack = nullptr;
    SlotFree(table, context);
}

// Uses an existing table but never makes one, so a lookup made while handling a fault allocates
// nothing here.
FibreContext* FibreGuardPageOwner(const void* address) {
    FibreTable* table = t_table;
    if (!table) return nullptr;
    for (int i = 0; i < kFibreSlots; ++i)
        if (table->used[i] && host::StackGuardContains(table->slots[i].stack, address))
            return &table->slots[i];
    return nullptr;
}

bool FibreGuardPageContains(const void* address) { return FibreGuardPageOwner(address) != nullptr; }

}  // namespace k7q
