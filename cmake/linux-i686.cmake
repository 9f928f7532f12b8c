# Cross-compiles the Linux program for 32-bit x86 (Debian's i386, whose compiler targets i686,
# the Pentium Pro and later) with Debian's cross compiler (package g++-i686-linux-gnu). An
# x86-64 Linux runs a static program built with it as it is; a dynamically linked one runs here
# under qemu-user (qemu-i386) with the cross libraries as its root.
set(BITLOOM_CROSS_TRIPLET i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(BITLOOM_QEMU qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
