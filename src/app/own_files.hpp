#pragma once

// Whether a file the run reads or writes is, or may be, one of the program's own files, which
// the run truncates: the listing and the scratch file. The rules are the same on every system;
// each system gives only what it shows of a file (platform.hpp's facts).

#include "platform/platform.hpp"

namespace bitloom {

// The names of the program's own files, in the current directory (run.cpp). Not inline
// variables: the DOS link would resolve a second translation unit's use of one to the copy it
// discards.
extern const char kListingName[];
extern const char kScratchName[];

// Whether the run can truncate its own files without losing anything it must still write or
// read: standard output redirected into the listing or the scratch file would take the
// listing's place, or be overwritten by it, and the two as names of one file would leave
// neither. Anything that cannot be told apart counts as the same.
bool own_files_apart(const platform::Console &console);

// Whether the opened bitmap, which the user named `path`, is or may be the listing or the
// scratch file: both are truncated before the bitmap has been read, and the user's only copy
// would be lost.
bool may_be_own_file(platform::InputFile bitmap, const platform::PathChar *path);

// Whether the own files, as the hold opened them, are two files, and neither is the bitmap,
// which the user named `path`, or the console's file.
bool held_files_apart(const platform::Console &console, platform::InputFile bitmap,
                      const platform::PathChar *path, const platform::HeldFiles &held);

} // namespace bitloom
