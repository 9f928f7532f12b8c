/* A DOS test helper, built with the DOS toolchain into commit-launcher.com: runs
   D:\PROGRAM.COM with its command tail, under a handler of int 21h that makes every commit
   (AH=68h) fail, as it may on a network drive, and passes every other call on to DOS. It ends
   with the program's exit code, or 2 when the program could not be run at all.

       COMMIT-LAUNCHER IN.BMP

   The launcher stays in memory while the program runs, and with it the handler; DOS does not
   put int 21h back when a program ends, so the launcher puts the old vector back itself as
   soon as EXEC returns. */

#include "launcher.inc"

    .equ DOS_GET_VECTOR_21, 0x3521    /* AX=3521h: int 21h's vector, into ES:BX */
    .equ DOS_SET_VECTOR_21, 0x2521    /* AX=2521h: int 21h's vector from DS:DX */
    .equ DOS_COMMIT, 0x68             /* AH=68h: commit the file of the handle in BX */
    .equ ACCESS_DENIED, 5             /* the error code the failed commit gives */
    .equ VECTOR_21, 0x84              /* int 21h's vector in the table at 0000:0000 */
    .equ CARRY, 1
    .equ FLAGS_ON_STACK, 6            /* above BP, IP and CS, once BP is pushed */

/* Writes the old vector straight into the table, with interrupts off, keeping the flags. */
.macro dos_vector_back
    pushf
    cli
    xorw %ax, %ax
    movw %ax, %es
    movw %cs:dos_vector, %ax
    movw %ax, %es:VECTOR_21
    movw %cs:dos_vector + 2, %ax
    movw %ax, %es:VECTOR_21 + 2
    pushw %cs
    popw %es
    popf
.endm

    launcher_start

    /* The whole tail is the program's. */
    movw $COMMAND_TAIL_TEXT + 1, %si
    launcher_rest_of_tail

    movw $DOS_GET_VECTOR_21, %ax
    int $0x21
    movw %bx, dos_vector
    movw %es, dos_vector + 2
    pushw %cs
    popw %es
    movw $DOS_SET_VECTOR_21, %ax
    movw $failing_commit, %dx
    int $0x21

    launcher_exec_and_exit dos_vector_back

/* The handler: a commit returns with the carry flag set and an error code, as DOS reports a
   failure; any other call goes on to DOS as it came. */
failing_commit:
    cmpb $DOS_COMMIT, %ah
    je 1f
    ljmp *%cs:dos_vector
1:  pushw %bp
    movw %sp, %bp
    orw $CARRY, FLAGS_ON_STACK(%bp)
    popw %bp
    movw $ACCESS_DENIED, %ax
    iret

dos_vector:
    .word 0, 0
launcher_program:
    .asciz "D:\\PROGRAM.COM"
    launcher_exec_data
launcher_tail:
    .space 128

    .section .note.GNU-stack, "", @progbits
