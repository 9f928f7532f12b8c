# Cross-compiles the Linux program for IBM Z (s390x), a big-endian processor, with Debian's cross
# compiler (package g++-s390x-linux-gnu). It is not released: CI runs the end-to-end table
# against it under qemu-user (qemu-s390x), to show that no byte order is taken for granted.
set(BITLOOM_CROSS_TRIPLET s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(BITLOOM_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
