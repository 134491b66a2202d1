// The entry stubs and the shared trampoline of the dynamic thunks (System V x86-64). The
// frame layout matches k7q::ThunkFrame.
        .text

// Thunk i: r11 = i (rax is left alone: it carries the vector count of variadic calls).
        .globl  k7q_thunk_entries
        .type   k7q_thunk_entries, @function
        .p2align 4
k7q_thunk_entries:
        .cfi_startproc
        .set    thunk_index, 0
        .rept   2048
        .p2align 4
        movl    $thunk_index, %r11d
        jmp     k7q_thunk_common
        .set    thunk_index, thunk_index + 1
        .endr
        .cfi_endproc
        .size   k7q_thunk_entries, .-k7q_thunk_entries

        .type   k7q_thunk_common, @function
        .p2align 4
k7q_thunk_common:
        .cfi_startproc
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
        .size   k7q_thunk_common, .-k7q_thunk_common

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

        .section .note.GNU-stack,"",@progbits
