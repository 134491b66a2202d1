// The entry stubs and the shared trampoline of the dynamic thunks (System V x86-64). The
// frame layout matches k7q::ThunkFrame; the offsets below are checked in thunks.cpp.
        .text

#define SLOT_FUNCTION 0
#define SLOT_CLASS 8
#define SLOT_LOCK_FREE 9
#define SLOT_COPIES_STACK 10
#define TABLE_CURRENT 0
#define TABLE_OWN 8
#define CONTEXT_SP 72
#define RECORD_DIRECT_CALL 0
#define RECORD_CURRENT_API 8
#define STATE_ON_SYSTEM 0
#define STATE_SYSTEM_LOW 8
#define STATE_APP_LOW 16
#define STACK_SWITCH _ZN3k7q19stack_switch_detail13g_stackSwitchE
#define FIBRE_TABLE _ZN3k7q12fibre_detail7t_tableE
#define THREAD_RECORD _ZN3k7q20thread_record_detail8t_recordE
#define STACK_STATE _ZN3k7q19stack_switch_detail7t_stateE

// Thunk i: r11 = slot i (rax is left alone: it carries the vector count of variadic calls).
        .globl  k7q_thunk_entries
        .type   k7q_thunk_entries, @function
        .p2align 4
k7q_thunk_entries:
        .cfi_startproc
        .set    thunk_index, 0
        .rept   2048
        .p2align 4
        leaq    k7q_thunk_slots + 16 * thunk_index(%rip), %r11
        jmp     k7q_thunk_common
        .set    thunk_index, thunk_index + 1
        .endr
        .cfi_endproc
        .size   k7q_thunk_entries, .-k7q_thunk_entries

// The common case, a lock-free entry called on an application stack of a thread that has a
// thread record and no direct-call marker: the argument registers are never stored. It does
// what k7q_thunk_dispatch and StackSwitchCarryToSystem do for it - the bracket (the current
// API only), the carry to below the suspended system context's frames, the on-the-system-stack
// flag and the application side's low mark - and copies the stack words as k7q_thunk_invoke
// does, unless the slot's function takes none. Its frame stays on the caller's stack; the
// saved rbp keeps the unwinder's view of it while the call runs on the other stack. Anything
// else goes the full way, with r11 still the slot.
        .type   k7q_thunk_common, @function
        .p2align 4
k7q_thunk_common:
        .cfi_startproc
        pushq   %rbp
        .cfi_def_cfa_offset 16
        .cfi_offset rbp, -16
        movq    %rsp, %rbp
        .cfi_def_cfa_register rbp
        pushq   %rbx
        .cfi_offset rbx, -24
        pushq   %r12
        .cfi_offset r12, -32
        movq    %r11, %rbx
        cmpb    $0, SLOT_LOCK_FREE(%rbx)
        je      .Lfull
        cmpb    $0, STACK_SWITCH(%rip)
        je      .Lfull
        movq    FIBRE_TABLE@gottpoff(%rip), %r10
        movq    %fs:(%r10), %r12
        testq   %r12, %r12
        jz      .Lfull
        movq    TABLE_OWN(%r12), %r10
        cmpq    %r10, TABLE_CURRENT(%r12)
        je      .Lfull
        movq    THREAD_RECORD@gottpoff(%rip), %r10
        movq    %fs:(%r10), %r10
        testq   %r10, %r10
        jz      .Lfull
        cmpb    $0, RECORD_DIRECT_CALL(%r10)
        jne     .Lfull
        // Carried: -24(%rbp) the context to come back to, -32 the record, -40 the old low mark.
        pushq   TABLE_CURRENT(%r12)
        pushq   %r10
        movq    SLOT_FUNCTION(%rbx), %r11
        movq    %r11, RECORD_CURRENT_API(%r10)
        movq    TABLE_OWN(%r12), %r11
        movq    %r11, TABLE_CURRENT(%r12)
        movq    CONTEXT_SP(%r11), %r11
        movq    STACK_STATE@gottpoff(%rip), %r10
        movb    $1, %fs:STATE_ON_SYSTEM(%r10)
        pushq   %fs:STATE_APP_LOW(%r10)
        movq    %rsp, %fs:STATE_APP_LOW(%r10)
        // Below the system context's saved stack pointer, or below a callback's carry from there.
        movq    %fs:STATE_SYSTEM_LOW(%r10), %r10
        testq   %r10, %r10
        cmovnzq %r10, %r11
        andq    $-16, %r11
        leaq    -128(%r11), %rsp
        cmpb    $0, SLOT_COPIES_STACK(%rbx)
        je      1f
        movdqu  16(%rbp), %xmm8
        movdqu  32(%rbp), %xmm9
        movdqu  48(%rbp), %xmm10
        movdqu  64(%rbp), %xmm11
        movdqa  %xmm8, 0(%rsp)
        movdqa  %xmm9, 16(%rsp)
        movdqa  %xmm10, 32(%rsp)
        movdqa  %xmm11, 48(%rsp)
        movdqu  80(%rbp), %xmm8
        movdqu  96(%rbp), %xmm9
        movdqu  112(%rbp), %xmm10
        movdqu  128(%rbp), %xmm11
        movdqa  %xmm8, 64(%rsp)
        movdqa  %xmm9, 80(%rsp)
        movdqa  %xmm10, 96(%rsp)
        movdqa  %xmm11, 112(%rsp)
1:      callq   *SLOT_FUNCTION(%rbx)
        // rax, rdx, xmm0 and xmm1 carry the result.
        leaq    -40(%rbp), %rsp
        movq    STACK_STATE@gottpoff(%rip), %r10
        popq    %fs:STATE_APP_LOW(%r10)
        movb    $0, %fs:STATE_ON_SYSTEM(%r10)
        popq    %r10
        movq    $0, RECORD_CURRENT_API(%r10)
        popq    TABLE_CURRENT(%r12)
        movzbl  SLOT_CLASS(%rbx), %ecx
        leaq    k7q_thunk_result_masks(%rip), %r10
        andq    (%r10,%rcx,8), %rax
        popq    %r12
        popq    %rbx
        popq    %rbp
        .cfi_remember_state
        .cfi_def_cfa rsp, 8
        ret
        .cfi_restore_state
.Lfull:
        popq    %r12
        popq    %rbx
        popq    %rbp
        .cfi_def_cfa rsp, 8
        jmp     k7q_thunk_full
        .cfi_endproc
        .size   k7q_thunk_common, .-k7q_thunk_common

// Every other call: the whole argument state is saved and handed to k7q_thunk_dispatch,
// with the slot's index.
        .type   k7q_thunk_full, @function
        .p2align 4
k7q_thunk_full:
        .cfi_startproc
        leaq    k7q_thunk_slots(%rip), %r10
        subq    %r10, %r11
        shrq    $4, %r11
        pushq   %rbp
        .cfi_def_cfa_offset 16
        .cfi_offset rbp, -16
        movq    %rsp, %rbp
        .cfi_def_cfa_register rbp
        subq    $272, %rsp
        movq    %rdi, 0(%rsp)
        movq    %rsi, 8(%rsp)
        movq    %rdx, 16(%rsp)
        movq    %rcx, 24(%rsp)
        movq    %r8, 32(%rsp)
        movq    %r9, 40(%rsp)
        movq    %rax, 48(%rsp)
        movq    %r11, 56(%rsp)
        movaps  %xmm0, 64(%rsp)
        movaps  %xmm1, 80(%rsp)
        movaps  %xmm2, 96(%rsp)
        movaps  %xmm3, 112(%rsp)
        movaps  %xmm4, 128(%rsp)
        movaps  %xmm5, 144(%rsp)
        movaps  %xmm6, 160(%rsp)
        movaps  %xmm7, 176(%rsp)
        leaq    16(%rbp), %r10
        movq    %r10, 192(%rsp)
        movq    %rsp, %rdi
        call    k7q_thunk_dispatch
        movq    208(%rsp), %rax
        movq    216(%rsp), %rdx
        movaps  224(%rsp), %xmm0
        movaps  240(%rsp), %xmm1
        leave
        .cfi_def_cfa rsp, 8
        ret
        .cfi_endproc
        .size   k7q_thunk_full, .-k7q_thunk_full

// void k7q_thunk_invoke(ThunkFrame* frame /* rdi */, const void* function /* rsi */)
        .globl  k7q_thunk_invoke
        .type   k7q_thunk_invoke, @function
        .p2align 4
k7q_thunk_invoke:
        .cfi_startproc
        pushq   %rbp
        .cfi_def_cfa_offset 16
        .cfi_offset rbp, -16
        movq    %rsp, %rbp
        .cfi_def_cfa_register rbp
        pushq   %rbx
        .cfi_offset rbx, -24
        pushq   %r12
        .cfi_offset r12, -32
        movq    %rdi, %rbx
        movq    %rsi, %r12
        subq    $128, %rsp
        // The caller's stack arguments, copied below our frame as the callee expects them.
        movq    192(%rbx), %r10
        movdqu  0(%r10), %xmm8
        movdqu  16(%r10), %xmm9
        movdqu  32(%r10), %xmm10
        movdqu  48(%r10), %xmm11
        movdqu  64(%r10), %xmm12
        movdqu  80(%r10), %xmm13
        movdqu  96(%r10), %xmm14
        movdqu  112(%r10), %xmm15
        movdqa  %xmm8, 0(%rsp)
        movdqa  %xmm9, 16(%rsp)
        movdqa  %xmm10, 32(%rsp)
        movdqa  %xmm11, 48(%rsp)
        movdqa  %xmm12, 64(%rsp)
        movdqa  %xmm13, 80(%rsp)
        movdqa  %xmm14, 96(%rsp)
        movdqa  %xmm15, 112(%rsp)
        movaps  64(%rbx), %xmm0
        movaps  80(%rbx), %xmm1
        movaps  96(%rbx), %xmm2
        movaps  112(%rbx), %xmm3
        movaps  128(%rbx), %xmm4
        movaps  144(%rbx), %xmm5
        movaps  160(%rbx), %xmm6
        movaps  176(%rbx), %xmm7
        movq    0(%rbx), %rdi
        movq    8(%rbx), %rsi
        movq    16(%rbx), %rdx
        movq    24(%rbx), %rcx
        movq    32(%rbx), %r8
        movq    40(%rbx), %r9
        movq    48(%rbx), %rax
        call    *%r12
        movq    %rax, 208(%rbx)
        movq    %rdx, 216(%rbx)
        movaps  %xmm0, 224(%rbx)
        movaps  %xmm1, 240(%rbx)
        leaq    -16(%rbp), %rsp
        popq    %r12
        popq    %rbx
        popq    %rbp
        .cfi_def_cfa rsp, 8
        ret
        .cfi_endproc
        .size   k7q_thunk_invoke, .-k7q_thunk_invoke

// What the result's rax keeps, by return class (none and 64-bit: all of it).
        .section .rodata
        .p2align 3
k7q_thunk_result_masks:
        .quad   -1, 0xFFFF, 0xFFFFFFFF, -1

        .section .note.GNU-stack,"",@progbits
