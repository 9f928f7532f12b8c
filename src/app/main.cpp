#include "run.hpp"

// Every system's start-up ends here with its command line; the exit code goes back to it.
int main(int argc, char *argv[]) {
    if (!bitloom::platform::prepare_process()) {
        return bitloom::kExitFailure;
    }
    return bitloom::run_bitloom(bitloom::platform::first_argument(argc, argv));
}
