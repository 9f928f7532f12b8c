#pragma once

#include "app/version.hpp"

// The console texts exactly as a run prints them on this platform, line ends included.
namespace bitloom::test {

inline constexpr char kBanner[] =
    "\n*** Bitloom " BITLOOM_VERSION " ***\n    by Velmar\n   velmar@example.com\n\n";
inline constexpr char kUsage[] = "Usage: BITLOOM <bmpfile>\n";
inline constexpr char kErrorOpening[] = "\nError opening file!\n";
inline constexpr char kInvalidFormat[] = "\nInvalid fileformat!\n";
inline constexpr char kScratchFailure[] = "You shouldn't get this error!\nPlease mail me!\n";
inline constexpr char kErrorWriting[] = "\nError writing sprite.txt!\n";
inline constexpr char kSuccess[] = "\nsprite.txt created successfully!\n";

} // namespace bitloom::test
