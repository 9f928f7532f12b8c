// For the tests under wine: opens the file its argument names for reading with no sharing,
// says on standard output whether it could, and keeps it open until its standard input ends,
// so that a test can start the program while another program holds a file no one else may
// open.
#include <cstdio>

#include <windows.h>

// What its input is read by until it ends; the bytes themselves are never looked at.
constexpr DWORD kInputChunk = 64;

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
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    unsigned char unused[kInputChunk];
    DWORD count = 0;
    do {
        count = 0;
    } while (ReadFile(input, unused, sizeof unused, &count, nullptr) != 0 && count != 0);
    if (held) {
        CloseHandle(file);
    }
    return held ? 0 : 1;
}
