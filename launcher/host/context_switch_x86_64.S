// User-space context switch for x86-64 (System V). Only callee-saved state is kept; the
// caller of k7q_host_context_switch treats every other register as clobbered.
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
        subq    $8, %rsp
        stmxcsr (%rsp)
        fnstcw  4(%rsp)
        movq    %rsp, (%rdi)
        movq    %rsi, %rsp
        ldmxcsr (%rsp)
        fldcw   4(%rsp)
        addq    $8, %rsp
        popq    %r15
        popq    %r14
        popq    %r13
        popq    %r12
        popq    %rbx
        popq    %rbp
        ret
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

        .section .note.GNU-stack,"",@progbits
