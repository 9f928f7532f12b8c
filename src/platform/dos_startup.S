/* The start-up code of the DOS program, linked first by cmake/dos.ld: DOS enters at 0x100 with
   CS = DS = ES = SS and SP near the top of the memory it gave the program.

   Until the processor and DOS are known to be new enough, the code is 8086 code only: on an
   8088 or a 286 a 386 instruction would hang the machine. Either missing prints one line
   through AH=09h, which every DOS has, and ends with exit code 1 (AH=4Ch; DOS 1 has no exit
   code and falls through to int 20h). The processor test is the usual one: FLAGS bits 12 to
   15 are always set on an 8086 and always clear in real mode on a 286.

   DOS 3.3 is the oldest version the program accepts, as its message and manual say. What it
   calls needs DOS 3.0 (AH=60h; int 2Fh AX=1216h and 1220h); the System File Table entries
   that dos_identity.cpp reads are laid out as in DOS 3.1 and later (DOS 3.0 keeps the place
   of the directory entry within its sector as a byte offset, a word). So no DOS that passes
   the test lacks a call the program makes or has a table it would misread.

   Code built with -m16 addresses through 32-bit registers, so the upper half of ESP must be
   clear. DOS does not clear .bss. When DOS gave the program too little of the segment for
   its stack and block buffer, it ends at once with exit code 1, before anything is touched.
   The critical-error handler is the program's own from here to its exit, when DOS puts back
   the one saved in the program segment prefix. */

/* The preprocessor's own name for the target, which would turn ".arch i386" into ".arch 1". */
#undef i386

    .equ FLAGS_8086_ONES, 0xF000      /* bits 12-15: set for good on an 8086 */
    .equ FLAGS_IOPL_NT, 0x7000        /* bits 12-14: clear for good in real mode on a 286 */

    .equ DOS_PRINT, 0x09              /* AH=09h: print a text ended by '$' */
    .equ DOS_VERSION, 0x30            /* AH=30h: AL = major, AH = minor version */
    .equ DOS_SET_CRITICAL_ERROR, 0x2524 /* AH=25h: set the int 24h vector to DS:DX */
    .equ DOS_EXIT, 0x4C               /* AH=4Ch: end with the exit code in AL */
    .equ DOS_EXIT_FAILED, 0x4C01      /* AH=4Ch with exit code 1 */
    .equ OLDEST_MAJOR, 3              /* DOS 3.30 */
    .equ OLDEST_MINOR, 30

    .equ FAIL_ALLOWED, 0x08           /* int 24h, in AH: bit 3, "fail" is allowed */
    .equ IGNORE_ALLOWED, 0x20         /* int 24h, in AH: bit 5, "ignore" is allowed */
    .equ ANSWER_IGNORE, 0             /* int 24h answers, in AL */
    .equ ANSWER_FAIL, 3

    .code16
    .section .startup, "ax"
    .globl bitloom_start
    .arch i8086
bitloom_start:
    cld
    pushfw
    popw %cx
    movw %cx, %ax
    andw $(~FLAGS_8086_ONES & 0xFFFF), %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    andw $FLAGS_8086_ONES, %ax
    cmpw $FLAGS_8086_ONES, %ax
    je 2f
    movw %cx, %ax
    orw $FLAGS_IOPL_NT, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    pushw %cx
    popfw
    testw $FLAGS_IOPL_NT, %ax
    jz 2f
    movb $DOS_VERSION, %ah
    int $0x21
    cmpb $OLDEST_MAJOR, %al
    jb 2f
    ja 3f
    cmpb $OLDEST_MINOR, %ah
    jb 2f
3:  movw $DOS_SET_CRITICAL_ERROR, %ax
    movw $bitloom_critical_error, %dx
    int $0x21
    .arch i386
    movzwl %sp, %esp
    cmpl $bitloom_stack_floor, %esp
    jb 1f
    movw $bitloom_bss_start, %di
    movw $bitloom_bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    /* main's argc and argv, in EAX and EDX as -mregparm=3 passes them: none, the command tail
       being read where DOS left it. */
    xorl %eax, %eax
    xorl %edx, %edx
    calll main
    movb $DOS_EXIT, %ah
    int $0x21
1:  movw $DOS_EXIT_FAILED, %ax
    int $0x21
    .arch i8086
2:  movb $DOS_PRINT, %ah
    movw $bitloom_too_old, %dx
    int $0x21
    movw $DOS_EXIT_FAILED, %ax
    int $0x21
    int $0x20

/* Int 24h, called by DOS with the allowed answers in AH: "fail" where DOS allows it, so that
   the DOS call fails and the run reports it as any failed call; else "ignore" where DOS
   allows that; else "fail" all the same, which DOS turns into ending the program. Never
   "retry", which could ask for ever, and never a prompt. */
bitloom_critical_error:
    movb $ANSWER_FAIL, %al
    testb $FAIL_ALLOWED, %ah
    jnz 4f
    testb $IGNORE_ALLOWED, %ah
    jz 4f
    movb $ANSWER_IGNORE, %al
4:  iretw

bitloom_too_old:
    .ascii "Bitloom needs a 386 and DOS 3.3 or later.\r\n$"

    .section .note.GNU-stack, "", @progbits
