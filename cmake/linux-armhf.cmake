# Cross-compiles the Linux program for 32-bit ARM with hardware floating point (Debian's armhf:
# ARMv7-A, Thumb-2, VFPv3-D16) with Debian's cross compiler (package g++-arm-linux-gnueabihf).
# Programs built with it run on this machine under qemu-user (qemu-arm), a dynamically linked
# one with the cross libraries as its root.
set(BITLOOM_CROSS_TRIPLET arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(BITLOOM_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
