// For the tests under wine: opens the file its argument names for reading with no sharing,
// says on standard output whether it could, and keeps it open until its standard input ends,
// so that a test can start the program while another program holds a file no one else may
// open.
#include "until_input_ends.hpp"

#include <windows.h>

#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::puts("usage: hold-without-sharing FILE");
        return 2;
    }
    HANDLE file = CreateFileA(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool held = file != INVALID_HANDLE_VALUE;
    std::puts(held ? "held" : "not held");
    (void)std::fflush(stdout);
    wait_until_input_ends();
    if (held) {
        CloseHandle(file);
    }
    return held ? 0 : 1;
}
