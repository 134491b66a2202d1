#include "launcher/host/host_context.h"

#include <cstdint>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define K7Q_ANNOUNCE_SWITCHES 1
#endif

extern "C" void k7q_host_context_start();

namespace k7q::host {

namespace {

#ifdef K7Q_ANNOUNCE_SWITCHES
// The context that switched last on this thread: the side that resumes learns its stack's
// bounds from the sanitizer, so that a later switch back can name them.
thread_local Context* t_switchedFrom = nullptr;

void SwitchFinished(void* fakeStack) {
    const void* bottom = nullptr;
    size_t size = 0;
    __sanitizer_finish_switch_fiber(fakeStack, &bottom, &size);
    if (Context* from = t_switchedFrom) {
        from->bottom = bottom;
        from->size = size;
    }
}
#endif

void ContextStarted(void* argument) {
    auto* ctx = static_cast<Context*>(argument);
#ifdef K7Q_ANNOUNCE_SWITCHES
    SwitchFinished(nullptr);
#endif
    ctx->entry(ctx->argument);
}

}  // namespace

#ifdef K7Q_ANNOUNCE_SWITCHES
void ContextSwitch(Context* from, Context* to) {
    void* fakeStack = nullptr;
    t_switchedFrom = from;
    __sanitizer_start_switch_fiber(&fakeStack, to->bottom, to->size);
    k7q_host_context_switch(&from->sp, to->sp);
    SwitchFinished(fakeStack);
}
#endif

// The first switch into a made context pops this frame (see context_switch_x86_64.S):
// r15, r14, r13 (ContextStarted), r12 (the context), rbx, rbp, then returns into the start
// routine, which calls ContextStarted(ctx) with an aligned stack; that runs the entry.
void ContextMake(Context* ctx, void* base, size_t size, ContextEntry entry, void* argument) {
    // Keep a little room above the first frame: thunks read a fixed number of stack words
    // past their caller's frame.
    uintptr_t top = (reinterpret_cast<uintptr_t>(base) + size - 256) & ~uintptr_t{15};
    auto* sp = reinterpret_cast<uint64_t*>(top);
    *--sp = 0;  // fake return address of the start routine: ends backtraces
    *--sp = reinterpret_cast<uint64_t>(&k7q_host_context_start);
    *--sp = 0;                                            // rbp
    *--sp = 0;                                            // rbx
    *--sp = reinterpret_cast<uint64_t>(ctx);              // r12
    *--sp = reinterpret_cast<uint64_t>(&ContextStarted);  // r13
    *--sp = 0;                                            // r14
    *--sp = 0;                                            // r15
    ctx->sp = sp;
    ctx->bottom = base;
    ctx->size = size;
    ctx->entry = entry;
    ctx->argument = argument;
}

}  // namespace k7q::host
