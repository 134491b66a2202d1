#include "launcher/host/host_context.h"

#include <cstdint>
#include <cstring>

extern "C" void k7q_host_context_start();

namespace k7q::host {

// The first switch into a made context pops this frame (see context_switch_x86_64.S):
// r15, r14, r13 (entry), r12 (argument), rbx, rbp, then returns into the start routine, which
// calls entry(argument) with an aligned stack.
void ContextMake(Context* ctx, void* base, size_t size, ContextEntry entry, void* argument) {
    // Keep a little room above the first frame: thunks read a fixed number of stack words
    // past their caller's frame.
    uintptr_t top = (reinterpret_cast<uintptr_t>(base) + size - 256) & ~uintptr_t{15};
    auto* sp = reinterpret_cast<uint64_t*>(top);
    *--sp = 0;  // fake return address of the start routine: ends backtraces
    *--sp = reinterpret_cast<uint64_t>(&k7q_host_context_start);
    *--sp = 0;                                          // rbp
    *--sp = 0;                                          // rbx
    *--sp = reinterpret_cast<uint64_t>(argument);       // r12
    *--sp = reinterpret_cast<uint64_t>(entry);          // r13
    *--sp = 0;                                          // r14
    *--sp = 0;                                          // r15
    ctx->sp = sp;
}

}  // namespace k7q::host
