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
       the block buffer and for the calls around it, 4 KiB. The buffer's size is not written
       here but taken from the C++ code, which is what allocates it: each program linked by
       this script defines bitloom_block_size (src/platform/dos.cpp from platform.hpp's
       kBlockSize, a launcher 0), and one that does not fails to link. A second copy of the
       number here could drift from the first unseen. */
    bitloom_stack_floor = bitloom_bss_end + bitloom_block_size + 0x1000;
    ASSERT(bitloom_stack_floor < 0xFFF0, "the program leaves no room for its stack")
    /* .link_time_only holds what only carries symbols for this script. */
    /DISCARD/ : {
        *(.eh_frame*) *(.note*) *(.comment) *(.got*) *(.interp) *(.dynamic) *(.link_time_only)
    }
}
