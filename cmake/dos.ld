/* A flat .COM image: DOS loads it at offset 0x100 of one segment, after the program segment
   prefix, and jumps to its first byte. The start-up code therefore comes first. */
OUTPUT_FORMAT(binary)
ENTRY(bitloom_start)

/* The command tail of the program segment prefix. */
bitloom_command_tail = 0x80;

SECTIONS {
    . = 0x100;
    .text : { KEEP(*(.startup)) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    /* .bss takes no room in the file; the start-up code clears it. */
    .bss (NOLOAD) : {
        bitloom_bss_start = .;
        *(.bss .bss.*) *(COMMON)
        bitloom_bss_end = .;
    }
    /* The stack grows down from the top of the segment towards .bss; it must have room for
       the block buffer and the calls around it. */
    bitloom_stack_floor = bitloom_bss_end + 0x5000;
    ASSERT(bitloom_stack_floor < 0xFFF0, "the program leaves no room for its stack")
    /DISCARD/ : { *(.eh_frame*) *(.note*) *(.comment) *(.got*) *(.interp) *(.dynamic) }
}
