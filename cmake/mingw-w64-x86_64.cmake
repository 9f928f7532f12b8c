# Cross-compiles a standalone 64-bit Windows bitloom.exe with Debian's MinGW-w64 compiler
# (package g++-mingw-w64-x86-64). Programs built with it run on Linux under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BITLOOM_MINGW_PREFIX x86_64-w64-mingw32)
find_program(CMAKE_CXX_COMPILER NAMES ${BITLOOM_MINGW_PREFIX}-g++-posix ${BITLOOM_MINGW_PREFIX}-g++
             REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${BITLOOM_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${BITLOOM_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Link the C and C++ runtimes and winpthread in, so the program needs no DLLs beyond Windows'.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(BITLOOM_WINE NAMES wine)
if(BITLOOM_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BITLOOM_WINE})
endif()
