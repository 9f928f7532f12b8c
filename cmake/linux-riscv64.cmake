# Cross-compiles the Linux program for 64-bit RISC-V (RV64GC, Debian's riscv64) with Debian's
# cross compiler (package g++-riscv64-linux-gnu). Programs built with it run on this machine
# under qemu-user (qemu-riscv64), a dynamically linked one with the cross libraries as its root.
set(BITLOOM_CROSS_TRIPLET riscv64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(BITLOOM_QEMU qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
