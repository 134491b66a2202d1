// Dynamic thunks: what the system API table (and the extension kit) hands out instead of a
// function, so that every call is bracketed, optionally locked and carried to the system
// stack.
//
// Design: one design for every function, fixed or registered at run time. Thunk i is a
// 16-byte entry stub in the launcher's code that loads i and jumps to one shared assembly
// trampoline. The trampoline saves the whole System V argument state on the caller's stack -
// rdi..r9, xmm0..7 (full 16 bytes), rax (the vector count of variadic calls) and a pointer to
// the caller's stack arguments - and hands that frame to the dispatch. With stack switching,
// dispatch carries the frame over to the thread's system stack: the thread's own context is
// suspended there and the call runs just below its frames (two stack-pointer swaps, no
// context switch). There the call bracket runs and an invoke routine reloads every register,
// copies kThunkStackArgWords stack words below its own frame and calls the function. rax, rdx,
// xmm0 and xmm1 come back whole (floats, doubles, 64-bit and two-register results); rax is
// then cut to the slot's return class. Limits: at most kThunkStackArgWords words of stack
// arguments, no x87 (long double) results. No system call per call.
#pragma once

#include <cstddef>
#include <cstdint>

namespace k7q {

constexpr int kDynamicThunkCount = 2048;
constexpr int kThunkStackArgWords = 16;

// Return class of a return size in bytes: 0 none, 1 16-bit, 2 32-bit, 3 64-bit.
int32_t ThunkReturnClass(int32_t returnSize);

// The thunk of function (the same one for every request), the function itself when thunks
// are unwanted, or null for a null function or when all slots hold other functions ("Out of
// dynamic callback space!" is reported then).
void* DynamicThunkGet(const void* function, int32_t returnSize, bool lockFree);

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
