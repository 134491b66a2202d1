// User-space context switch for x86-64 (System V). Only the callee-saved registers are kept;
// the caller of k7q_host_context_switch treats every other register as clobbered. The SSE and
// x87 control words are left alone: they follow the thread, as across a plain call, so that a
// call carried to another stack sees the caller's rounding mode (and loading them would cost
// more than the rest of the switch).
        .text

// void k7q_host_context_switch(void** saveSp /* rdi */, void* loadSp /* rsi */)
        .globl  k7q_host_context_switch
        .type   k7q_host_context_switch, @function
        .p2align 4
k7q_host_context_switch:
        .cfi_startproc
        pushq   %rbp
        pushq   %rbx
        pushq   %r12
        pushq   %r13
        pushq   %r14
        pushq   %r15
        movq    %rsp, (%rdi)
        movq    %rsi, %rsp
        popq    %r15
        popq    %r14
        popq    %r13
        popq    %r12
        popq    %rbx
        popq    %rbp
        // pop and jump instead of ret: the return stack predicts the caller of this switch,
        // which is always wrong here; the indirect predictor learns the pairs of contexts.
        popq    %r8
        jmp     *%r8
        .cfi_endproc
        .size   k7q_host_context_switch, .-k7q_host_context_switch

// First code of a made context: r13 = entry, r12 = argument. The stack pointer is 16-byte
// aligned minus the fake return address, as at any function entry after a call.
        .globl  k7q_host_context_start
        .type   k7q_host_context_start, @function
        .p2align 4
k7q_host_context_start:
        .cfi_startproc
        .cfi_undefined rip
        movq    %r12, %rdi
        subq    $8, %rsp
        callq   *%r13
        ud2
        .cfi_endproc
        .size   k7q_host_context_start, .-k7q_host_context_start

// void k7q_host_call_on_stack(void* argument /* rdi */, void (*function)(void*) /* rsi */,
//                             void* stackTop /* rdx */, void** lowSlot /* rcx */)
// Calls function(argument) with the stack pointer at stackTop (aligned down). While it runs,
// *lowSlot holds this caller's lowest live stack address, so that a call back onto this
// stack lands below it; the slot's old value comes back afterwards.
        .globl  k7q_host_call_on_stack
        .type   k7q_host_call_on_stack, @function
        .p2align 4
k7q_host_call_on_stack:
        .cfi_startproc
        pushq   %rbp
        .cfi_def_cfa_offset 16
        .cfi_offset rbp, -16
        movq    %rsp, %rbp
        .cfi_def_cfa_register rbp
        pushq   %rbx
        .cfi_offset rbx, -24
        pushq   (%rcx)
        movq    %rcx, %rbx
        movq    %rsp, (%rcx)
        movq    %rdx, %rsp
        andq    $-16, %rsp
        callq   *%rsi
        leaq    -16(%rbp), %rsp
        popq    (%rbx)
        popq    %rbx
        popq    %rbp
        .cfi_def_cfa rsp, 8
        ret
        .cfi_endproc
        .size   k7q_host_call_on_stack, .-k7q_host_call_on_stack

        .section .note.GNU-stack,"",@progbits
