// The GL ES and EGL entry stubs and the call guard (x86-64, System V).
//
// Stub i loads the address of slot i into r11 and jumps to the dispatcher, leaving every
// argument register and the caller's stack untouched. The dispatcher loads the library on an
// empty slot, reports a guarded call that starts while another runs, then calls the function
// with the caller's stack arguments where they are: the caller's return address is moved
// aside (with the stack position, into a guard record of the calling thread) so that the call's
// own return address takes its place. After the call the stack position is set back and the
// return address restored, whatever the function did to the stack. rax, rdx, xmm0 and xmm1
// come back untouched. With a private stack installed (stack switching off) the call runs on
// it with the caller's first 13 stack words copied over.
        .text

// Saves rdi..r9, rax, r10, r11 and xmm0-7: entered at 8 mod 16, leaves the stack at 0 mod 16.
.macro  SAVE_ARGUMENTS
        pushq   %rdi
        pushq   %rsi
        pushq   %rdx
        pushq   %rcx
        pushq   %r8
        pushq   %r9
        pushq   %rax
        pushq   %r10
        pushq   %r11
        subq    $128, %rsp
        movdqu  %xmm0, 0(%rsp)
        movdqu  %xmm1, 16(%rsp)
        movdqu  %xmm2, 32(%rsp)
        movdqu  %xmm3, 48(%rsp)
        movdqu  %xmm4, 64(%rsp)
        movdqu  %xmm5, 80(%rsp)
        movdqu  %xmm6, 96(%rsp)
        movdqu  %xmm7, 112(%rsp)
.endm
.set    SAVED_R10, 136

.macro  RESTORE_ARGUMENTS
        movdqu  0(%rsp), %xmm0
        movdqu  16(%rsp), %xmm1
        movdqu  32(%rsp), %xmm2
        movdqu  48(%rsp), %xmm3
        movdqu  64(%rsp), %xmm4
        movdqu  80(%rsp), %xmm5
        movdqu  96(%rsp), %xmm6
        movdqu  112(%rsp), %xmm7
        addq    $128, %rsp
        popq    %r11
        popq    %r10
        popq    %rax
        popq    %r9
        popq    %r8
        popq    %rcx
        popq    %rdx
        popq    %rsi
        popq    %rdi
.endm

// Guard state of the calling thread: 0 depth, 8 scratch, then one 24-byte record per open
// call {0 stack position, 8 return address, 16 function}, so that a call nested on the same
// thread (a GL debug callback calling GL) returns to its own caller and so does the outer one.
// GUARD_ENTER takes r10 as the function and leaves r11 holding the new record's thread-pointer
// offset; every argument register and rax come through.
.set    GLES_NESTING_MAX, 16
.macro  GUARD_ENTER
        movq    k7q_gles_call_state@gottpoff(%rip), %r11
        movq    %rax, %fs:8(%r11)
        movq    %fs:0(%r11), %rax
        cmpq    $GLES_NESTING_MAX, %rax
        jae     k7q_gles_nesting_overflow
        incq    %fs:0(%r11)
        leaq    (%rax,%rax,2), %rax
        leaq    16(%r11,%rax,8), %rax
        movq    %rsp, %fs:0(%rax)
        movq    %r10, %fs:16(%rax)
        movq    (%rsp), %r10
        movq    %r10, %fs:8(%rax)
        movq    %rsp, k7q_gles_busy(%rip)
        movq    %rax, %r10
        movq    %fs:8(%r11), %rax
        movq    %r10, %r11
.endm

// After the call: rax, rdx and xmm0-1 hold its answer; rcx and rsi are free. The busy slot
// clears when the thread's outermost call ends.
.macro  GUARD_LEAVE
        movq    k7q_gles_call_state@gottpoff(%rip), %r11
        movq    %fs:0(%r11), %rcx
        decq    %rcx
        movq    %rcx, %fs:0(%r11)
        leaq    (%rcx,%rcx,2), %rsi
        leaq    16(%r11,%rsi,8), %rsi
        movq    %fs:0(%rsi), %rsp
        movq    %fs:8(%rsi), %r10
        movq    %r10, (%rsp)
        testq   %rcx, %rcx
        jnz     1f
        movq    $0, k7q_gles_busy(%rip)
1:      ret
.endm

        .hidden k7q_gles_dispatch
        .type   k7q_gles_dispatch, @function
        .p2align 4
k7q_gles_dispatch:
        movq    (%r11), %r10
        testq   %r10, %r10
        jz      .Lempty
        cmpq    $0, k7q_gles_busy(%rip)
        jne     .Lbusy
.Lguarded:
        cmpq    $0, k7q_gles_private_top(%rip)
        je      .Lsame_stack
        // A nested call is already on the private stack: it goes on below its caller.
        movq    k7q_gles_call_state@gottpoff(%rip), %r11
        cmpq    $0, %fs:0(%r11)
        je      .Lprivate
.Lsame_stack:
        GUARD_ENTER
        addq    $8, %rsp
        callq   *%fs:16(%r11)
        GUARD_LEAVE

.Lprivate:
        GUARD_ENTER
        movq    %rsp, %r10
        movq    k7q_gles_private_top(%rip), %rsp
        subq    $112, %rsp
        // Word 13 keeps the record while r11 copies the stack arguments (words 0-12).
        movq    %r11, 104(%rsp)
        .irp    word, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12
        movq    8+8*\word(%r10), %r11
        movq    %r11, 8*\word(%rsp)
        .endr
        movq    104(%rsp), %r11
        callq   *%fs:16(%r11)
        GUARD_LEAVE

.Lempty:
        SAVE_ARGUMENTS
        movq    %r11, %rdi
        call    k7q_gles_slot_empty
        movq    %rax, SAVED_R10(%rsp)
        RESTORE_ARGUMENTS
        cmpq    $0, k7q_gles_busy(%rip)
        je      .Lguarded
.Lbusy:
        SAVE_ARGUMENTS
        call    k7q_gles_guard_busy
        RESTORE_ARGUMENTS
        jmp     .Lguarded
        .size   k7q_gles_dispatch, .-k7q_gles_dispatch

// uint64_t k7q_gles_guarded_call(function /* rdi */, argument /* rsi */): the loader's calls
// into the libraries; no busy test.
        .globl  k7q_gles_guarded_call
        .hidden k7q_gles_guarded_call
        .type   k7q_gles_guarded_call, @function
        .p2align 4
k7q_gles_guarded_call:
        movq    %rdi, %r10
        movq    %rsi, %rdi
        jmp     .Lguarded
        .size   k7q_gles_guarded_call, .-k7q_gles_guarded_call

// Target of the trampolines that eglGetProcAddress hands out: r11 holds the function. It
// never changes stacks and does not test the busy slot.
        .globl  k7q_gles_slot_call
        .hidden k7q_gles_slot_call
        .type   k7q_gles_slot_call, @function
        .p2align 4
k7q_gles_slot_call:
        movq    %r11, %r10
        jmp     .Lsame_stack
        .size   k7q_gles_slot_call, .-k7q_gles_slot_call

.set    gles_index, 0
.macro  GLES_STUB name
        .globl  k7qGlesStub_\name
        .hidden k7qGlesStub_\name
        .type   k7qGlesStub_\name, @function
        .p2align 4
k7qGlesStub_\name:
        leaq    k7q_gles_slots+8*gles_index(%rip), %r11
        jmp     k7q_gles_dispatch
        .size   k7qGlesStub_\name, .-k7qGlesStub_\name
        .set    gles_index, gles_index+1
.endm

#define K7Q_GLES_ENTRY(name, mask, binding) GLES_STUB name
#include "launcher/host/gl/gles_entries.def"

        .section .note.GNU-stack,"",@progbits
