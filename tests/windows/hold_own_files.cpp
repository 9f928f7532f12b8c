// For the tests under wine: takes hold of the current folder's own files as a run does, says on
// standard output whether it could, and keeps them until its standard input ends, so that a
// test can start the program while another run certainly holds them.
#include "platform/platform.hpp"

#include "until_input_ends.hpp"

#include <windows.h>

int main() {
    bitloom::platform::HeldFiles files{};
    const bool held = bitloom::platform::hold_own_files("sprite.txt", "sprite.tmp", files);
    bitloom::platform::write_console_line(held ? "held" : "not held");
    wait_until_input_ends();
    return held ? 0 : 1;
}
