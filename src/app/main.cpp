#include "run.hpp"

#include <iostream>

namespace {

// argc can be 0 when a program is started with an empty argument vector.
template <typename Char> std::vector<std::filesystem::path> arguments_of(int argc, Char *argv[]) {
    return {argc > 0 ? argv + 1 : argv, argv + argc};
}

} // namespace

#ifdef _WIN32
// The wide command line keeps every character of a path; the narrow one goes through the
// ANSI code page and loses what it cannot show.
int wmain(int argc, wchar_t *argv[]) {
    return bitloom::run_bitloom(arguments_of(argc, argv), std::cout);
}
#else
// The argument's bytes are the file name, whatever the locale.
int main(int argc, char *argv[]) {
    return bitloom::run_bitloom(arguments_of(argc, argv), std::cout);
}
#endif
