/* A DOS test helper, built with the DOS toolchain into handle-launcher.com: runs the program
   that its second word names with only as many free file handles as its first word says, and
   the rest of its command tail as the program's. It ends with the program's exit code, or 2
   when it could not free that few or not run the program at all.

       HANDLE-LAUNCHER 2 A:\PROGRAM.COM IN.BMP

   A program's handles are the entries of the 20-entry handle table in its program segment
   prefix, which EXEC fills with a copy of the parent's: every handle the parent holds, the
   child holds too. The launcher duplicates standard input (AH=45h) until its table is full,
   closes the last N duplicates and runs the program, whose table then has exactly N unused
   entries, the ones its opens and creates can take. A duplicate takes no entry of DOS's
   System File Table (FILES= in CONFIG.SYS), so the system keeps all the room it had. */

#include "launcher.inc"

    launcher_start

    /* The handles asked for. */
    launcher_tail_number
    movw %bx, launcher_free

    /* The program's path, after any spaces, up to the next space or the end. */
    decw %si
4:  lodsb
    cmpb $' ', %al
    je 4b
    movw $launcher_program, %di
5:  stosb
    lodsb
    cmpb $' ', %al
    je 6f
    cmpb $CR, %al
    jne 5b
6:  movb $0, (%di)

    /* The rest of the tail, from the character after the path, is the program's tail. */
    launcher_rest_of_tail

    /* Every free entry of the handle table gets a duplicate, each one's number on the stack. */
    xorw %cx, %cx
9:  movb $DOS_DUPLICATE, %ah
    xorw %bx, %bx                     /* standard input */
    int $0x21
    jc 10f
    pushw %ax
    incw %cx
    jmp 9b
10: movw launcher_free, %dx
    cmpw %dx, %cx
    jb launcher_not_run
    /* The last N duplicates are closed again. */
11: testw %dx, %dx
    jz 12f
    popw %bx
    movb $DOS_CLOSE, %ah
    int $0x21
    decw %dx
    jmp 11b

12: launcher_exec_and_exit

    launcher_exec_data
launcher_free:
    .word 0
launcher_program:
    .space 80
launcher_tail:
    .space 128

    .section .note.GNU-stack, "", @progbits
