// The run's own-file questions on DOS, which has no file key to give: its directory entries'
// stamps, canonical names and bytes decide, in dos.cpp and dos_identity.cpp.
#include "app/own_files.hpp"

#include "dos_identity.hpp"

namespace bitloom {

using platform::Sameness;

bool own_files_apart(const platform::Console &console) {
    return platform::console_is(console, kListingName) == Sameness::different &&
           platform::console_is(console, kScratchName) == Sameness::different &&
           platform::same_own_files(kListingName, kScratchName) == Sameness::different;
}

bool may_be_own_file(platform::InputFile bitmap, const platform::PathChar *path) {
    return platform::same_file(bitmap, path, kListingName) != Sameness::different ||
           platform::same_file(bitmap, path, kScratchName) != Sameness::different;
}

// Nothing is held on DOS.
bool held_files_apart(const platform::Console & /*console*/, platform::InputFile /*bitmap*/,
                      const platform::PathChar * /*path*/, const platform::HeldFiles & /*held*/) {
    return true;
}

} // namespace bitloom
