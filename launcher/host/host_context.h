// Execution contexts on our own stacks: a user-space switch of the callee-saved registers,
// with no system call (no signal mask is saved or restored).
#pragma once

#include <cstddef>

namespace k7q::host {

// A suspended context is just its saved stack pointer; the registers live on its stack.
struct Context {
    void* sp = nullptr;
};

// Runs on the new stack at the first switch into it. It must never return: it ends by
// switching to another context.
using ContextEntry = void (*)(void* argument);

// Prepares ctx to start entry(argument) on the stack [base, base + size).
void ContextMake(Context* ctx, void* base, size_t size, ContextEntry entry, void* argument);

}  // namespace k7q::host

extern "C" {
// Saves the callee-saved registers, the SSE control word and the x87 control word of the
// caller, stores the stack pointer in *saveSp and resumes the context whose stack pointer is
// loadSp.
void k7q_host_context_switch(void** saveSp, void* loadSp);
}

namespace k7q::host {

inline void ContextSwitch(Context* from, Context* to) { k7q_host_context_switch(&from->sp, to->sp); }

}  // namespace k7q::host
