# What the Linux cross toolchain files share: Debian's cross compiler for BITLOOM_CROSS_TRIPLET,
# its libraries under /usr/TRIPLET (Debian's *-cross packages), and qemu-user (BITLOOM_QEMU) to
# run what it builds. A static program (-DBITLOOM_STATIC=ON) needs no library at run time; a
# dynamic one finds its loader and libraries under the cross root, which qemu-user takes as -L.
set(CMAKE_SYSTEM_NAME Linux)

find_program(CMAKE_CXX_COMPILER NAMES ${BITLOOM_CROSS_TRIPLET}-g++ REQUIRED)
set(BITLOOM_CROSS_ROOT /usr/${BITLOOM_CROSS_TRIPLET})

set(CMAKE_FIND_ROOT_PATH ${BITLOOM_CROSS_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(BITLOOM_QEMU_PROGRAM NAMES ${BITLOOM_QEMU})
if(BITLOOM_QEMU_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BITLOOM_QEMU_PROGRAM} -L ${BITLOOM_CROSS_ROOT})
endif()
