#pragma once

// The one byte a run locks in each of its own files to hold it, the same on every system that
// holds, so that runs of two systems in one folder see each other: wine carries a Windows
// run's lock out as a record lock on the host's file, over this byte, and a Linux run's lock
// is a record lock over it too. Far beyond the end of any file, since Windows checks every
// read and write against the locks of all other handles, the run's own included.

#include <cstdint>

namespace bitloom::platform {

inline constexpr std::uint64_t kHoldOffset = std::uint64_t{1} << 62U;

} // namespace bitloom::platform
