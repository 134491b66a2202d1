// The GL ES and EGL entry stubs, their slot table and the call guard (gles_stubs_x86_64.S).
// A stub jumps through its slot; an empty slot runs the load hook first. Every call passes
// the guard: one busy slot for the process, reported when a second guarded call starts while
// one runs (GL is called from one thread at a time), and a private stack while one is set.
// The stubs are hidden: the launcher exports no gl or egl symbol.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
#define K7Q_GLES_ENTRY(name, mask, binding) void k7qGlesStub_##name();
#include "launcher/host/gl/gles_entries.def"
}

namespace k7q::host {

struct GlesEntry {
    const char* name;
    uint8_t mask;
};
inline constexpr GlesEntry kGlesEntries[] = {
#define K7Q_GLES_ENTRY(name, mask, binding) {#name, mask},
#include "launcher/host/gl/gles_entries.def"
};
inline constexpr size_t kGlesEntryCount = sizeof(kGlesEntries) / sizeof(kGlesEntries[0]);
static_assert(kGlesEntryCount == 435);

// Answers 0 whatever it is given: bound to entries that the configured version lacks.
uint64_t ReturnZero();

void* GlesSlotGet(size_t index);
void GlesSlotSet(size_t index, void* function);

// The load hook answers 0 when the libraries are loaded; otherwise the stub that needed
// them ends the process with exit code -1. The busy hook reports an overlapping call.
using GlesLoadHook = int (*)();
using GlesBusyHook = void (*)();
void GlesStubsSetHooks(GlesLoadHook load, GlesBusyHook busy);

// Calls function(argument) through the guard (no busy test).
uintptr_t GlesGuardedCall(const void* function, uintptr_t argument);
bool GlesGuardBusy();
void GlesGuardBusyClear();

// Runs guarded calls on a private stack of 2 MiB (mapped once, with a guard page) or on the
// caller's own; false when the stack cannot be mapped.
constexpr size_t kGlesPrivateStackSize = 2u << 20;
bool GlesPrivateStackUse(bool use);

// Executable code that calls target through the guard without changing stacks; null when
// no memory can be had. Freed with GlesTrampolineFree.
void* GlesTrampolineMake(const void* target);
void GlesTrampolineFree(void* trampoline);

}  // namespace k7q::host
