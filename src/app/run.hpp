#pragma once

#include "platform/platform.hpp"

namespace bitloom {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;

// Runs one conversion in the current directory. `bitmap_path` is the first command-line
// argument, or nullptr when there is none. Every message goes to the console. Returns the
// process exit code.
int run_bitloom(const platform::PathChar *bitmap_path);

} // namespace bitloom
