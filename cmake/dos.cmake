# Builds bitloom.com, a DOS program for a 386 or later, with Debian's g++ for i686
# (g++-i686-linux-gnu, which brings the 32-bit headers and, unlike g++-multilib, installs beside
# the ARM cross compilers): real-mode code, freestanding (no C or C++ runtime library), linked by
# cmake/dos.ld into a flat .COM image.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
# The start-up code, src/platform/dos_startup.S, through the same driver: -m16 makes a 32-bit
# object that links with the others; the file itself says .code16.
set(CMAKE_ASM_COMPILER i686-linux-gnu-g++)
set(CMAKE_ASM_FLAGS_INIT "-m16")
set(BITLOOM_DOS ON)

# The compiler checks link a test program, which a freestanding image cannot be.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# What the sources are compiled as, which clang-tidy is told too (.ci/run takes it through
# cmake/print-dos-source-flags.cmake): 16-bit code for a 386, freestanding, without
# exceptions or run-time type information.
set(BITLOOM_DOS_SOURCE_FLAGS "-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -DBITLOOM_DOS")
# -fno-tree-loop-distribute-patterns keeps the compiler from turning the program's own
# memset and memcpy loops into calls to themselves. -mregparm=3 passes a call's first three
# arguments in registers: a 32-bit push and its operand prefix a time less, which is what keeps
# the program within 8 KiB; the start-up code calls main so too. -mpreferred-stack-boundary=2
# keeps the stack aligned to 4 bytes, all a 386 asks, without code to align it to 16, and
# small functions are called rather than copied into their callers.
set(CMAKE_CXX_FLAGS_INIT "${BITLOOM_DOS_SOURCE_FLAGS} -fbuiltin -fno-pic \
-fno-asynchronous-unwind-tables -fno-stack-protector -fno-threadsafe-statics \
-fno-tree-loop-distribute-patterns -ffunction-sections -fdata-sections -mregparm=3 \
-mpreferred-stack-boundary=2 -fno-inline-small-functions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m16 -nostdlib -static -no-pie -Wl,--gc-sections \
-Wl,--build-id=none")
