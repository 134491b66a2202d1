// Execution contexts on our own stacks: a user-space switch of the callee-saved registers,
// with no system call (no signal mask is saved or restored).
#pragma once

#include <cstddef>

namespace k7q::host {

// Runs on the new stack at the first switch into it. It must never return: it ends by
// switching to another context.
using ContextEntry = void (*)(void* argument);

// A suspended context is its saved stack pointer; the registers live on its stack. The stack's
// bounds and the entry are kept for the address sanitizer, which must be told of each switch.
struct Context {
    void* sp = nullptr;
    const void* bottom = nullptr;
    size_t size = 0;
    ContextEntry entry = nullptr;
    void* argument = nullptr;
};

// Prepares ctx to start entry(argument) on the stack [base, base + size).
void ContextMake(Context* ctx, void* base, size_t size, ContextEntry entry, void* argument);

}  // namespace k7q::host

extern "C" {
// Saves the callee-saved registers of the caller, stores the stack pointer in *saveSp and
// resumes the context whose stack pointer is loadSp. The floating-point control words stay
// as they are: they belong to the thread.
void k7q_host_context_switch(void** saveSp, void* loadSp);
// Calls function(argument) on another stack, from stackTop downwards, and comes back; no
// context is suspended. *lowSlot holds the caller's lowest live stack address meanwhile (and
// its old value again afterwards), so that nested calls back land below the live frames.
void k7q_host_call_on_stack(void* argument, void (*function)(void*), void* stackTop,
                            void** lowSlot);
}

namespace k7q::host {

// Suspends from and resumes to. Inline unless the address sanitizer must hear of each switch.
#if defined(__SANITIZE_ADDRESS__)
void ContextSwitch(Context* from, Context* to);
#else
inline void ContextSwitch(Context* from, Context* to) { k7q_host_context_switch(&from->sp, to->sp); }
#endif

}  // namespace k7q::host
