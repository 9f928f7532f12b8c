// For the tests under wine: takes hold of the current folder's own files as a run does, says on
// standard output whether it could, and keeps them until its standard input ends, so that a
// test can start the program while another run certainly holds them.
#include "platform/platform.hpp"

#include <windows.h>

// What its input is read by until it ends; the bytes themselves are never looked at.
constexpr DWORD kInputChunk = 64;

int main() {
    bitloom::platform::HeldFiles files{};
    const bool held = bitloom::platform::hold_own_files("sprite.txt", "sprite.tmp", files);
    bitloom::platform::write_console_line(held ? "held" : "not held");
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    unsigned char unused[kInputChunk];
    DWORD count = 0;
    do {
        count = 0;
    } while (ReadFile(input, unused, sizeof unused, &count, nullptr) != 0 && count != 0);
    return held ? 0 : 1;
}
