/* A DOS test helper, built with the DOS toolchain into memory-launcher.com: runs
   A:\PROGRAM.COM with only about as much free memory as its first argument says, in KiB,
   and the rest of its command tail as the program's. It ends with the program's exit code,
   or 2 when the program could not be run at all.

       MEMORY-LAUNCHER 12 IN.BMP

   DOS gives a .COM program the largest free block, so the launcher shrinks its own block to
   its 64 KiB segment, asks how large the largest free block is, and takes all of it but the
   KiB asked for (and a little for the copy of the environment that EXEC makes) before it
   runs the program. */

#include "launcher.inc"

    .equ KIB_PARAGRAPHS_SHIFT, 6      /* one KiB is 64 paragraphs */
    .equ ENVIRONMENT_PARAGRAPHS, 64   /* 1 KiB more, for the environment's copy and its headers */
    .equ LARGEST, 0xFFFF              /* more paragraphs than any block has */

    launcher_start

    /* The KiB asked for. */
    launcher_tail_number

    /* The rest of the tail, from the character after the number, is the program's tail. */
    launcher_rest_of_tail

    shlw $KIB_PARAGRAPHS_SHIFT, %bx
    addw $ENVIRONMENT_PARAGRAPHS, %bx
    movw %bx, %dx
    movb $DOS_ALLOCATE, %ah
    movw $LARGEST, %bx
    int $0x21
    subw %dx, %bx
    jbe 6f
    movb $DOS_ALLOCATE, %ah
    int $0x21
    jc launcher_not_run

6:  launcher_exec_and_exit

launcher_program:
    .asciz "A:\\PROGRAM.COM"
    launcher_exec_data
launcher_tail:
    .space 128

    .section .note.GNU-stack, "", @progbits
