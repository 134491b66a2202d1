#include "launcher/host/gl/gles_stubs.h"

#include <sys/mman.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "launcher/host/host_stack.h"

// Offsets fixed by the assembly.
struct k7q_gles_call_record {
    uintptr_t stackPosition;
    uintptr_t returnAddress;
    uintptr_t function;
};
static_assert(offsetof(k7q_gles_call_record, returnAddress) == 8 && offsetof(k7q_gles_call_record, function) == 16);
static_assert(sizeof(k7q_gles_call_record) == 24);
constexpr size_t kGlesNestingMax = 16;  // GLES_NESTING_MAX of the assembly
struct k7q_gles_thread_calls {
    uintptr_t depth;
    uintptr_t scratch;
    k7q_gles_call_record records[kGlesNestingMax];
};
static_assert(offsetof(k7q_gles_thread_calls, scratch) == 8 && offsetof(k7q_gles_thread_calls, records) == 16);

// Shared with the assembly. The guard records are per thread, one per open call, so that an
// overlapping call from a second thread, which the busy slot reports, and a call nested on the
// same thread both return to their own callers.
extern "C" {
[[gnu::visibility("hidden")]] void* k7q_gles_slots[k7q::host::kGlesEntryCount];
[[gnu::visibility("hidden")]] uintptr_t k7q_gles_busy;
[[gnu::visibility("hidden")]] uintptr_t k7q_gles_private_top;
[[gnu::visibility("hidden")]] __thread k7q_gles_thread_calls k7q_gles_call_state;
void* k7q_gles_slot_empty(void** slot);
void k7q_gles_guard_busy();
[[noreturn]] void k7q_gles_nesting_overflow();
uintptr_t k7q_gles_guarded_call(const void* function, uintptr_t argument);
void k7q_gles_slot_call();
}

namespace k7q::host {
namespace {

std::atomic<GlesLoadHook> g_load{nullptr};
std::atomic<GlesBusyHook> g_busy{nullptr};
Stack g_privateStack;

// movabs $target, %r11; jmp *0(%rip); the slot-call address.
constexpr uint8_t kTrampolineHead[] = {0x49, 0xBB};
constexpr uint8_t kTrampolineJump[] = {0xFF, 0x25, 0x00, 0x00, 0x00, 0x00};
constexpr size_t kTrampolineSize = sizeof kTrampolineHead + 8 + sizeof kTrampolineJump + 8;
static_assert(kTrampolineSize == 24);

}  // namespace

uint64_t ReturnZero() { return 0; }

void* GlesSlotGet(size_t index) { return index < kGlesEntryCount ? k7q_gles_slots[index] : nullptr; }

void GlesSlotSet(size_t index, void* function) {
    if (index < kGlesEntryCount) k7q_gles_slots[index] = function;
}

void GlesStubsSetHooks(GlesLoadHook load, GlesBusyHook busy) {
    g_load = load;
    g_busy = busy;
}

uintptr_t GlesGuardedCall(const void* function, uintptr_t argument) {
    return k7q_gles_guarded_call(function, argument);
}

bool GlesGuardBusy() { return k7q_gles_busy != 0; }
void GlesGuardBusyClear() { k7q_gles_busy = 0; }

bool GlesPrivateStackUse(bool use) {
    if (!use) {
        k7q_gles_private_top = 0;
        return true;
    }
    if (!g_privateStack.base && !StackAllocate(kGlesPrivateStackSize, &g_privateStack)) return false;
    uintptr_t top = reinterpret_cast<uintptr_t>(g_privateStack.base) + g_privateStack.size;
    k7q_gles_private_top = top & ~uintptr_t{15};
    return true;
}

void* GlesTrampolineMake(const void* target) {
    void* page = mmap(nullptr, kTrampolineSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return nullptr;
    auto* code = static_cast<uint8_t*>(page);
    uintptr_t targetWord = reinterpret_cast<uintptr_t>(target);
    uintptr_t slotCall = reinterpret_cast<uintptr_t>(&k7q_gles_slot_call);
    std::memcpy(code, kTrampolineHead, sizeof kTrampolineHead);
    std::memcpy(code + 2, &targetWord, 8);
    std::memcpy(code + 10, kTrampolineJump, sizeof kTrampolineJump);
    std::memcpy(code + 16, &slotCall, 8);
    if (mprotect(page, kTrampolineSize, PROT_READ | PROT_EXEC) != 0) {
        munmap(page, kTrampolineSize);
        return nullptr;
    }
    return page;
}

void GlesTrampolineFree(void* trampoline) {
    if (trampoline) munmap(trampoline, kTrampolineSize);
}

}  // namespace k7q::host

// An empty slot: load, and answer what the slot then holds. A name that no library exports
// stays empty after a good load; its calls answer 0 instead of loading again.
extern "C" void* k7q_gles_slot_empty(void** slot) {
    while (!*slot) {
        k7q::host::GlesLoadHook load = k7q::host::g_load.load();
        if (!load || load() != 0) std::exit(-1);
        if (!*slot) return reinterpret_cast<void*>(&k7q::host::ReturnZero);
    }
    return *slot;
}

extern "C" void k7q_gles_guard_busy() {
    if (k7q::host::GlesBusyHook busy = k7q::host::g_busy.load()) busy();
}

// GL calling back into GL sixteen deep is a loop, not a design.
extern "C" void k7q_gles_nesting_overflow() { std::abort(); }
