#include "run.hpp"

#include <iostream>

int main(int argc, char *argv[]) {
    // argc can be 0 when a program is started with an empty argument vector.
    const std::vector<std::string> arguments(argc > 0 ? argv + 1 : argv, argv + argc);
    return bitloom::run_bitloom(arguments, std::cout);
}
