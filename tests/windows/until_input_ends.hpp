#pragma once

// For the tests' holders under wine: returns once standard input has ended, which is how a
// test tells a holder to let go; the bytes themselves are never looked at.

#include <windows.h>

inline void wait_until_input_ends() {
    constexpr DWORD kInputChunk = 64;
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    unsigned char unused[kInputChunk];
    DWORD count = 0;
    do {
        count = 0;
    } while (ReadFile(input, unused, sizeof unused, &count, nullptr) != 0 && count != 0);
}
