/*
 * Hands out thunks and runs the calls made through them. DynamicThunkGet gives a function the next
 * slot and returns the entry stub of the same index; a call through that stub can reach
 * k7q_thunk_dispatch, which completes the frame, runs the function on the system stack or in
 * place, and trims the result. Slots are filled in order under a lock and never released, so the
 * dispatch and DynamicThunkTarget read them without locking, relying on the release stores that
 * publish them.
 */
#include "launcher/core/fibres/thunks.h"

#include <atomic>
#include <cstddef>
#include <mutex>

#include "launcher/core/errors/errors.h"
#include "launcher/core/fibres/fibres.h"
#include "launcher/core/fibres/stack_switch.h"
#include "launcher/core/threads/system_lock.h"
#include "launcher/core/threads/thread_record.h"

namespace k7q {
struct ThunkSlot {
    std::atomic<const void*> function;
    uint8_t returnClass;
    bool lockFree;
    bool copiesStack;
};
}  // namespace k7q

extern "C" {
extern const char k7q_thunk_entries[];
void k7q_thunk_invoke(k7q::ThunkFrame* frame, const void* function);
void k7q_thunk_dispatch(k7q::ThunkFrame* frame);
// Written once per slot; what fills them stays off their cache lines, which every call reads.
alignas(64) k7q::ThunkSlot k7q_thunk_slots[k7q::kDynamicThunkCount];
}

namespace k7q {

// The assembly addresses these members by number, so a moved field has to stop the build here
// rather than corrupt calls at run time.
static_assert(offsetof(ThunkFrame, rax) == 48);
static_assert(offsetof(ThunkFrame, slot) == 56);
static_assert(offsetof(ThunkFrame, xmm) == 64);
static_assert(offsetof(ThunkFrame, stackArgs) == 192);
static_assert(offsetof(ThunkFrame, function) == 200);
static_assert(offsetof(ThunkFrame, resultRax) == 208);
static_assert(offsetof(ThunkFrame, resultRdx) == 216);
static_assert(offsetof(ThunkFrame, resultXmm0) == 224);
static_assert(offsetof(ThunkFrame, resultXmm1) == 240);
static_assert(offsetof(ThunkFrame, record) == 256);
static_assert(sizeof(ThunkFrame) == 272);
// What the trampoline's fast way reads and writes.
static_assert(sizeof(ThunkSlot) == 16 && offsetof(ThunkSlot, function) == 0 &&
              offsetof(ThunkSlot, returnClass) == 8 && offsetof(ThunkSlot, lockFree) == 9 &&
              offsetof(ThunkSlot, copiesStack) == 10);
static_assert(sizeof(std::atomic<const void*>) == 8 && sizeof(bool) == 1);
static_assert(offsetof(FibreTable, current) == 0 && offsetof(FibreTable, own) == 8);
static_assert(offsetof(FibreContext, machine) + offsetof(host::Context, sp) == 72);
static_assert(offsetof(ThreadRecord, directCall) == 0 &&
              offsetof(ThreadRecord, errors) + offsetof(ThreadErrorState, currentApi) == 8);
static_assert(offsetof(stack_switch_detail::ThreadState, onSystemStack) == 0 &&
              offsetof(stack_switch_detail::ThreadState, systemLow) == 8 &&
              offsetof(stack_switch_detail::ThreadState, appLow) == 16);

namespace {

constexpr size_t kEntrySize = 16;

ThunkSlot* const g_slots = k7q_thunk_slots;
alignas(64) std::atomic<int32_t> g_used{0};
std::mutex g_fillLock;

// Indexed by size in bytes, rounding up to the next class: a 1-byte result is class 1 and a 3-byte
// one class 2.
constexpr int32_t kReturnClassOfSize[9] = {0, 1, 1, 2, 2, 3, 3, 3, 3};

void* EntryOf(int32_t index) {
    return const_cast<char*>(k7q_thunk_entries) + static_cast<size_t>(index) * kEntrySize;
}

inline void InvokeInBracket(ThunkFrame* frame) {
    const bool lock = frame->lock != 0;
    CallBracketStart(frame->record, lock, frame->function);
    k7q_thunk_invoke(frame, frame->function);
    CallBracketDone(frame->record, lock);
}

// Runs on the thread's system stack: the call bracket around the function itself.
void RunOnSystemStack(void* frame) {
    OnSystemStackSet(true);
    InvokeInBracket(static_cast<ThunkFrame*>(frame));
    OnSystemStackSet(false);
}

}  // namespace

int32_t ThunkReturnClass(int32_t returnSize) {
    // Clamping keeps the table index within 0 to 8; a 16-byte result is class 3, which is not cut.
    if (returnSize < 0) returnSize = 0;
    if (returnSize > 8) returnSize = 8;
    return kReturnClassOfSize[returnSize];
}

void* DynamicThunkGet(const void* function, int32_t returnSize, bool lockFree,
                      ThunkStackArgs stackArgs) {
    if (!function) return nullptr;
    if (ThunksUnwanted()) return const_cast<void*>(function);
    // Held over both the search and the fill, so that two threads asking for the same function
    // cannot end up with two slots.
    std::lock_guard<std::mutex> guard(g_fillLock);
    int32_t used = g_used.load(std::memory_order_relaxed);
    for (int32_t i = 0; i < used; ++i)
        if (g_slots[i].function.load(std::memory_order_relaxed) == function) return EntryOf(i);
    if (used == kDynamicThunkCount) {
        ErrorReport("Out of dynamic callback space!");
        DebugBreakIfAttached();
        return nullptr;
    }
    ThunkSlot& slot = g_slots[used];
    slot.returnClass = static_cast<uint8_t>(ThunkReturnClass(returnSize));
    slot.lockFree = lockFree;
    slot.copiesStack = stackArgs != ThunkStackArgs::kNone;
    // The function goes in after the other members and the count after the function: a reader that
    // sees the new count also sees a complete slot.
    slot.function.store(function, std::memory_order_release);
    g_used.store(used + 1, std::memory_order_release);
    return EntryOf(used);
}

const void* DynamicThunkTarget(const void* thunk) {
    auto address = reinterpret_cast<uintptr_t>(thunk);
    auto base = reinterpret_cast<uintptr_t>(k7q_thunk_entries);
    // Only the exact start of a stub counts; an address 8 bytes into one is refused.
    if (address < base || (address - base) % kEntrySize) return nullptr;
    size_t index = (address - base) / kEntrySize;
    // Stubs beyond the used count exist in the code but have no function yet.
    if (index >= static_cast<size_t>(g_used.load(std::memory_order_acquire))) return nullptr;
    return g_slots[index].function.load(std::memory_order_acquire);
}

int32_t DynamicThunkUsed() { return g_used.load(std::memory_order_acquire); }

}  // namespace k7q

// Called by the trampoline on the caller's stack with the saved argument state.
extern "C" void k7q_thunk_dispatch(k7q::ThunkFrame* frame) {
    using namespace k7q;
    ThunkSlot& slot = g_slots[frame->slot];
    frame->function = slot.function.load(std::memory_order_acquire);
    ThreadRecord* record = ThreadRecordGet();
    frame->record = record;
    // Kept in the frame because InvokeInBracket may run on the other stack and sees nothing but
    // the frame.
    frame->lock = !slot.lockFree;
    if (record && record->directCall) {
        // A launcher thread's callback: the bracket does nothing there.
        k7q_thunk_invoke(frame, frame->function);
    } else if (!StackSwitchCarryToSystem(RunOnSystemStack, frame)) {
        // Already on the system stack, or no stack switching.
        InvokeInBracket(frame);
    }
    // Drops the bits above a narrow result: for class 1, 0x12345678 becomes 0x5678. Classes 0 and
    // 3 pass unchanged.
    switch (slot.returnClass) {
        case 1: frame->resultRax &= 0xFFFF; break;
        case 2: frame->resultRax &= 0xFFFFFFFF; break;
        default: break;
    }
}
