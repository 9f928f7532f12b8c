// A DOS test helper, built with the DOS toolchain into memory-launcher.com: runs
// A:\PROGRAM.COM with only about as much free memory as its first argument says, in KiB,
// and the rest of its command tail as the program's. It ends with the program's exit code,
// or 2 when the program could not be run at all.
//
//     MEMORY-LAUNCHER 12 IN.BMP
//
// DOS gives a .COM program the largest free block, so the launcher shrinks its own block to
// its 64 KiB segment, asks how large the largest free block is, and takes all of it but the
// KiB asked for (and a little for the copy of the environment that EXEC makes) before it
// runs the program.
asm(R"(
    .section .startup, "ax"
    # No block buffer lies on this program's stack (cmake/dos.ld asks each program for its size).
    .globl bitloom_block_size
    .set bitloom_block_size, 0
    .globl bitloom_start
bitloom_start:
    cld
    movw $0x4A00, %ax
    movw $0x1000, %bx
    int $0x21

    # The KiB asked for, in decimal, after any spaces; SI is left after the number.
    movw $0x81, %si
1:  lodsb
    cmpb $' ', %al
    je 1b
    xorw %bx, %bx
2:  cmpb $'0', %al
    jb 3f
    cmpb $'9', %al
    ja 3f
    subb $'0', %al
    movzbw %al, %ax
    imulw $10, %bx
    addw %ax, %bx
    lodsb
    jmp 2b

    # The rest of the tail, from the character after the number, is the program's tail.
3:  decw %si
    movw $launcher_tail + 1, %di
    xorw %cx, %cx
4:  lodsb
    stosb
    cmpb $0x0D, %al
    je 5f
    incw %cx
    jmp 4b
5:  movb %cl, launcher_tail

    # One KiB is 64 paragraphs; keep 1 KiB more for the environment's copy and its headers.
    shlw $6, %bx
    addw $64, %bx
    movw %bx, %dx
    movb $0x48, %ah
    movw $0xFFFF, %bx
    int $0x21
    subw %dx, %bx
    jbe 6f
    movb $0x48, %ah
    int $0x21
    jc 7f

6:  movw %cs, %ax
    movw %ax, launcher_parameters + 4
    movw %ax, launcher_parameters + 8
    movw %ax, launcher_parameters + 12
    movw %sp, launcher_stack
    movw $0x4B00, %ax
    movw $launcher_program, %dx
    movw $launcher_parameters, %bx
    int $0x21
    # DOS 2 loses SS:SP in EXEC; every segment register is CS again.
    cli
    movw %cs, %cx
    movw %cx, %ss
    movw %cs:launcher_stack, %sp
    sti
    movw %cx, %ds
    movw %cx, %es
    jc 7f
    movb $0x4D, %ah
    int $0x21
    movb $0x4C, %ah
    int $0x21
7:  movw $0x4C02, %ax
    int $0x21

launcher_program:
    .asciz "A:\\PROGRAM.COM"
    .balign 2
launcher_parameters:
    .word 0, launcher_tail, 0, 0x5C, 0, 0x6C, 0
launcher_stack:
    .word 0
launcher_tail:
    .space 128
)");
