// Dynamic thunks: what the system API table (and the extension kit) hands out instead of a
// function, so that every call is bracketed, optionally locked and carried to the system
// stack.
//
// Design: one design for every function, fixed or registered at run time. Thunk i is a
// 16-byte entry stub in the launcher's code that loads slot i's address and jumps to one
// shared trampoline. The trampoline saves the whole System V argument state on the caller's stack -
// rdi..r9, xmm0..7 (full 16 bytes), rax (the vector count of variadic calls) and a pointer to
// the caller's stack arguments - and hands that frame to the dispatch. With stack switching,
// dispatch carries the frame over to the thread's system stack: the thread's own context is
// suspended there and the call runs just below its frames (two stack-pointer swaps, no
// context switch). There the call bracket runs and an invoke routine reloads every register,
// copies kThunkStackArgWords stack words below its own frame and calls the function. rax, rdx,
// xmm0 and xmm1 come back whole (floats, doubles, 64-bit and two-register results); rax is
// then cut to the slot's return class. Limits: at most kThunkStackArgWords words of stack
// arguments, no x87 (long double) results. No system call per call.
//
// The common call - a lock-free slot called from an application stack - has a fast way in the
// trampoline that stores no argument register at all; a slot whose function is known to take
// every argument in registers (ThunkStackArgsOf) also skips the stack words' copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace k7q {

constexpr int kDynamicThunkCount = 2048;
constexpr int kThunkStackArgWords = 16;

// Return class of a return size in bytes: 0 none, 1 16-bit, 2 32-bit, 3 64-bit.
int32_t ThunkReturnClass(int32_t returnSize);

// What a carried call copies of the caller's stack: kThunkStackArgWords words, or nothing for
// a function that reads no argument from the stack.
enum class ThunkStackArgs : uint8_t { kCopy, kNone };

namespace thunk_detail {
template <typename T>
constexpr bool kIntegerClass = std::is_integral_v<T> || std::is_enum_v<T> ||
                               std::is_pointer_v<T> || std::is_null_pointer_v<T>;
template <typename T>
constexpr bool kFloatClass = std::is_same_v<T, float> || std::is_same_v<T, double>;

template <typename R, typename... Args>
constexpr ThunkStackArgs StackArgsOf() {
    if constexpr (!(((kIntegerClass<Args> || kFloatClass<Args>) && sizeof(Args) <= 8) && ...)) {
        return ThunkStackArgs::kCopy;  // classes, long double, __int128: left to the copy
    } else {
        // A class result may be returned through a hidden address in the first register.
        constexpr int kHidden = std::is_class_v<R> || std::is_union_v<R> ? 1 : 0;
        constexpr int kIntegers = ((kIntegerClass<Args> ? 1 : 0) + ... + kHidden);
        constexpr int kFloats = ((kFloatClass<Args> ? 1 : 0) + ... + 0);
        return kIntegers <= 6 && kFloats <= 8 ? ThunkStackArgs::kNone : ThunkStackArgs::kCopy;
    }
}

template <typename F>
struct StackArgs {
    static constexpr ThunkStackArgs kValue = ThunkStackArgs::kCopy;  // variadic, unknown
};
template <typename R, typename... Args>
struct StackArgs<R(Args...)> {
    static constexpr ThunkStackArgs kValue = StackArgsOf<R, Args...>();
};
template <typename R, typename... Args>
struct StackArgs<R(Args...) noexcept> : StackArgs<R(Args...)> {};
}  // namespace thunk_detail

// Whether a function of type F (a function or function pointer type) takes every argument in
// registers under the System V convention: at most six integer or pointer and eight float or
// double arguments, none of another kind, not variadic. Anything unsure copies.
template <typename F>
constexpr ThunkStackArgs ThunkStackArgsOf() {
    return thunk_detail::StackArgs<std::remove_cv_t<std::remove_pointer_t<F>>>::kValue;
}

// The thunk of function (the same one for every request), the function itself when thunks
// are unwanted, or null for a null function or when all slots hold other functions ("Out of
// dynamic callback space!" is reported then). The first request's lock choice and stack
// arguments stay.
void* DynamicThunkGet(const void* function, int32_t returnSize, bool lockFree,
                      ThunkStackArgs stackArgs = ThunkStackArgs::kCopy);

// The function behind a thunk of this table, or null for any other address.
const void* DynamicThunkTarget(const void* thunk);

// Slots in use.
int32_t DynamicThunkUsed();

// The frame the trampoline builds on the caller's stack (offsets fixed by the assembly).
struct alignas(16) ThunkFrame {
    uint64_t gpr[6];          // rdi, rsi, rdx, rcx, r8, r9
    uint64_t rax;             // vector-register count of variadic calls
    uint64_t slot;
    uint8_t xmm[8][16];
    const uint64_t* stackArgs;
    const void* function;
    uint64_t resultRax;
    uint64_t resultRdx;
    uint8_t resultXmm0[16];
    uint8_t resultXmm1[16];
    // Filled by the dispatch: what it read once for the call goes with it to the other stack.
    struct ThreadRecord* record;
    uint64_t lock;
};

}  // namespace k7q
