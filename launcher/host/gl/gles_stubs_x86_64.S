// The GL ES and EGL entry stubs and the call guard (x86-64, System V).
//
// Stub i loads the address of slot i into r11 and jumps to the dispatcher, leaving every
// argument register and the caller's stack untouched. The dispatcher loads the library on an
// empty slot, reports a guarded call that starts while another runs, then calls the function
// with the caller's stack arguments where they are: the caller's return address is moved
// aside (with the stack position, into the calling thread's guard record) so that the call's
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

// Guard record of the calling thread: 0 stack position, 8 return address, 16 function.
// r10 holds the function; r11 is left holding the record's thread-pointer offset.
.macro  GUARD_ENTER
        movq    k7q_gles_call_state@gottpoff(%rip), %r11
        movq    %rsp, %fs:0(%r11)
        movq    %r10, %fs:16(%r11)
        movq    (%rsp), %r10
        movq    %r10, %fs:8(%r11)
        movq    %rsp, k7q_gles_busy(%rip)
.endm

.macro  GUARD_LEAVE
        movq    k7q_gles_call_state@gottpoff(%rip), %r11
        movq    %fs:0(%r11), %rsp
        movq    %fs:8(%r11), %r10
        movq    %r10, (%rsp)
        movq    $0, k7q_gles_busy(%rip)
        ret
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
        jne     .Lprivate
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
        .irp    word, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12
        movq    8+8*\word(%r10), %r11
        movq    %r11, 8*\word(%rsp)
        .endr
        movq    k7q_gles_call_state@gottpoff(%rip), %r11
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
