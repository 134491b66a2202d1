// Entry stubs of the media libraries' functions (System V x86-64): the launcher does not link
// GStreamer, so that starting it does not load, relocate and initialise those libraries. Each
// stub jumps through its slot; a slot first holds its binder, which loads the libraries
// (k7q_media_bind, once), stores the function in the slot and jumps to it with the caller's
// registers untouched (rax too: the vector count of variadic calls).
        .text

#define K7Q_MEDIA_SYMBOL(name)                                                           \
        .text;                                                                           \
        .globl  name;                                                                    \
        .type   name, @function;                                                         \
        .p2align 4;                                                                      \
name:   jmp     *name##_k7q_slot(%rip);                                                  \
        .size   name, .-name;                                                            \
        .p2align 4;                                                                      \
name##_k7q_bind:                                                                         \
        leaq    name##_k7q_slot(%rip), %r11;                                             \
        jmp     k7q_media_bind_common;                                                   \
        .section .rodata.str1.1, "aMS", @progbits, 1;                                    \
name##_k7q_name:                                                                         \
        .asciz  #name;                                                                   \
        .data;                                                                           \
        .p2align 4;                                                                      \
name##_k7q_slot:                                                                         \
        .quad   name##_k7q_bind;                                                         \
        .quad   name##_k7q_name;

#include "launcher/host/media/media_symbols.def"

        .text
// r11 = the slot {function, name}; the caller's argument registers are as it left them.
        .type   k7q_media_bind_common, @function
        .p2align 4
k7q_media_bind_common:
        .cfi_startproc
        pushq   %rbp
        .cfi_def_cfa_offset 16
        .cfi_offset rbp, -16
        movq    %rsp, %rbp
        .cfi_def_cfa_register rbp
        pushq   %rdi
        pushq   %rsi
        pushq   %rdx
        pushq   %rcx
        pushq   %r8
        pushq   %r9
        pushq   %rax
        subq    $136, %rsp
        movaps  %xmm0, 0(%rsp)
        movaps  %xmm1, 16(%rsp)
        movaps  %xmm2, 32(%rsp)
        movaps  %xmm3, 48(%rsp)
        movaps  %xmm4, 64(%rsp)
        movaps  %xmm5, 80(%rsp)
        movaps  %xmm6, 96(%rsp)
        movaps  %xmm7, 112(%rsp)
        movq    %r11, %rdi
        call    k7q_media_bind
        movq    %rax, %r11
        movaps  0(%rsp), %xmm0
        movaps  16(%rsp), %xmm1
        movaps  32(%rsp), %xmm2
        movaps  48(%rsp), %xmm3
        movaps  64(%rsp), %xmm4
        movaps  80(%rsp), %xmm5
        movaps  96(%rsp), %xmm6
        movaps  112(%rsp), %xmm7
        addq    $136, %rsp
        popq    %rax
        popq    %r9
        popq    %r8
        popq    %rcx
        popq    %rdx
        popq    %rsi
        popq    %rdi
        popq    %rbp
        .cfi_def_cfa rsp, 8
        jmp     *%r11
        .cfi_endproc
        .size   k7q_media_bind_common, .-k7q_media_bind_common

        .section .note.GNU-stack,"",@progbits
