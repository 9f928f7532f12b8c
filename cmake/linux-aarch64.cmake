# Cross-compiles the Linux program for 64-bit ARM (Debian's arm64) with Debian's cross compiler
# (package g++-aarch64-linux-gnu). Programs built with it run on this machine under qemu-user
# (qemu-aarch64), a dynamically linked one with the cross libraries as its root.
set(BITLOOM_CROSS_TRIPLET aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(BITLOOM_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
