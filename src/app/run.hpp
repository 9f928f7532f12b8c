#pragma once

#include <filesystem>
#include <ostream>
#include <vector>

namespace bitloom {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;

// Runs one conversion in the current directory. `arguments` are the command-line arguments
// after the program name; only the first is used, as the bitmap path. Every message goes
// to `console`. Returns the process exit code.
int run_bitloom(const std::vector<std::filesystem::path> &arguments, std::ostream &console);

} // namespace bitloom
