#include "run.hpp"

#include "app/own_files.hpp"
#include "app/version.hpp"

#include "convert/bitmap_fields.hpp"
#include "convert/scratch_file.hpp"
#include "convert/sprite_listing.hpp"

namespace bitloom {

const char kListingName[] = "sprite.txt";
const char kScratchName[] = "sprite.tmp";

namespace {

using platform::InputFile;
using platform::OutputFile;

constexpr char kTitle[] = "*** Bitloom " BITLOOM_VERSION " ***";
constexpr const char *kBanner[] = {
    "", kTitle, "    by Velmar", "   velmar@example.com", "",
};
constexpr char kUsage[] = "Usage: BITLOOM <bmpfile>";
constexpr char kErrorOpening[] = "Error opening file!";
constexpr char kInvalidFormat[] = "Invalid fileformat!";
constexpr char kErrorWriting[] = "Error writing sprite.txt!";
constexpr char kSuccess[] = "sprite.txt created successfully!";
constexpr const char *kScratchFailure[] = {
    "You shouldn't get this error!",
    "Please mail me!",
};

void print_banner() {
    for (const char *line : kBanner) {
        platform::write_console_line(line);
    }
}

// Every message but the usage line and the scratch-file failure stands below an empty line.
int report(const char *message, int exit_code) {
    platform::write_console_line("");
    platform::write_console_line(message);
    return exit_code;
}

int report_failure(const char *message) {
    return report(message, kExitFailure);
}

int report_scratch_failure() {
    for (const char *line : kScratchFailure) {
        platform::write_console_line(line);
    }
    return kExitFailure;
}

int report_usage() {
    platform::write_console_line(kUsage);
    return kExitFailure;
}

// A failure while the bitmap is open: every file the run opened is closed before it ends, so
// that no system is left to close one after the program's own handling of disk errors is
// gone.
int refuse_bitmap(InputFile bitmap, const char *message) {
    platform::close_file(bitmap);
    return report_failure(message);
}

// An own file opened for writing from its start: through the handle its hold opened, where
// the system holds it, so that a name swapped since is never written through; else created.
OutputFile own_file_for_writing(InputFile held, const char *name) {
    return platform::is_open(held) ? platform::empty_for_writing(held)
                                   : platform::create_for_writing(name);
}

// Empties the listing up front, so that a failed run never leaves an old listing that
// looks like the result of this one. A held listing stays open, held.
void empty_listing(InputFile held) {
    const OutputFile listing = own_file_for_writing(held, kListingName);
    if (platform::is_open(listing) && !platform::is_open(held)) {
        platform::close_file(listing);
    }
}

// Takes hold of the own files, and tells them apart from each other, the bitmap and the
// console once more through the handles the hold opened, so that a name swapped since the
// checks by name changes nothing. A run refused here removes the listing its hold created.
bool hold_own_files_apart(const platform::Console &console, InputFile bitmap,
                          const platform::PathChar *bitmap_path, platform::HeldFiles &held) {
    if (!platform::hold_own_files(kListingName, kScratchName, held)) {
        return false;
    }
    if (held_files_apart(console, bitmap, bitmap_path, held)) {
        return true;
    }
    platform::remove_created_listing(kListingName, held);
    return false;
}

int report_listing_result(ListingResult result) {
    switch (result) {
    case ListingResult::scratch_unreadable:
        return report_scratch_failure();
    case ListingResult::write_failed:
        return report_failure(kErrorWriting);
    case ListingResult::complete:
        break;
    }
    return report(kSuccess, kExitSuccess);
}

// Reads the rows back from the scratch file, through the handle kept of it where the system
// keeps one, into a new listing and reports the outcome. Both files are closed on every path,
// the listing before success is reported, so that a write that fails late is not reported as
// success.
int write_and_report_listing(const SpriteRows &rows, platform::Buffer buffer,
                             const platform::HeldFiles &held, InputFile kept_scratch) {
    const InputFile scratch =
        platform::is_open(kept_scratch) ? kept_scratch : platform::open_for_reading(kScratchName);
    if (!platform::is_open(scratch)) {
        return report_scratch_failure();
    }
    const OutputFile listing = own_file_for_writing(held.listing, kListingName);
    ListingResult result = write_listing(scratch, listing, rows, buffer);
    if (platform::is_open(listing) && !platform::close_file(listing) &&
        result == ListingResult::complete) {
        result = ListingResult::write_failed;
    }
    platform::close_file(scratch);
    return report_listing_result(result);
}

// Copies the bitmap, `length` bytes long, word-reversed into the scratch file and closes that,
// whatever happens, keeping a handle of it to read it back through (`kept`) where the system
// gives one. Not complete when the scratch file cannot be created or written whole.
ScratchCopy write_scratch_file(InputFile bitmap, platform::FileOffset length,
                               platform::Buffer buffer, InputFile held, InputFile &kept) {
    const OutputFile scratch = own_file_for_writing(held, kScratchName);
    if (!platform::is_open(scratch)) {
        return {false, {{}, 0}};
    }
    ScratchCopy copy = write_word_reversed(bitmap, length, scratch, buffer);
    // Closing the scratch file is the last chance for a full disk to show.
    copy.complete = platform::close_keeping_for_reading(scratch, kept) && copy.complete;
    return copy;
}

// Whether the disk has room for the scratch copy of the bitmap and then for its listing, as
// long as the header read up front can make it, found out before either is written; if not,
// which of the two steps would not fit.
enum class Room { enough, not_for_scratch, not_for_listing };
Room room_for_outputs(const BitmapHeader &header, platform::FileOffset length) {
    const platform::PlannedFile scratch{kScratchName, scratch_length(length)};
    const SpriteLayout layout = sprite_layout(header, length);
    const platform::FileOffset listing_length =
        layout.is_sprite ? longest_listing(layout.rows.count) : 0;
    if (!platform::has_room_for(scratch, {kListingName, 0})) {
        return Room::not_for_scratch;
    }
    if (!platform::has_room_for(scratch, {kListingName, listing_length})) {
        return Room::not_for_listing;
    }
    return Room::enough;
}

} // namespace

int run_bitloom(const platform::PathChar *bitmap_path) {
    // What standard output is, asked before anything has been written to it.
    const platform::Console console = platform::console_at_start();
    print_banner();
    if (bitmap_path == nullptr) {
        return report_usage();
    }
    if (!own_files_apart(console)) {
        return report_failure(kErrorOpening);
    }
    const InputFile bitmap = platform::open_path_for_reading(bitmap_path);
    if (!platform::is_open(bitmap)) {
        return report_failure(kErrorOpening);
    }
    const platform::FileOffset length = platform::file_length(bitmap);
    // A length of -1 says the bitmap cannot be read from the end and from any position.
    platform::HeldFiles held{};
    if (length < 0 || may_be_own_file(bitmap, bitmap_path) ||
        !hold_own_files_apart(console, bitmap, bitmap_path, held)) {
        return refuse_bitmap(bitmap, kErrorOpening);
    }
    empty_listing(held.listing);
    const BitmapHeader header = read_header(bitmap);
    if (!has_whole_header(header, length)) {
        platform::close_file(bitmap);
        return report_scratch_failure();
    }
    if (!has_signature(header)) {
        return refuse_bitmap(bitmap, kInvalidFormat);
    }
    switch (room_for_outputs(header, length)) {
    case Room::not_for_scratch:
        platform::close_file(bitmap);
        return report_scratch_failure();
    case Room::not_for_listing:
        return refuse_bitmap(bitmap, kErrorWriting);
    case Room::enough:
        break;
    }
    platform::Block block;
    const platform::Buffer buffer{block, sizeof block};
    const platform::FileVersion version = platform::version_of(bitmap);
    InputFile kept_scratch{platform::kNoHandle};
    const ScratchCopy copy = write_scratch_file(bitmap, length, buffer, held.scratch, kept_scratch);
    // A bitmap written to while it was copied, block by block, may have left a copy that is
    // part one file and part another.
    const bool copied_unchanged = platform::unchanged_since(bitmap, version);
    // Closed before the listing is made, so that on DOS no more than two files are ever open at
    // once, all it may leave a program; elsewhere the hold's handles are open besides.
    platform::close_file(bitmap);
    if (!copy.complete || !copied_unchanged) {
        return report_scratch_failure();
    }
    // Only now is the layout judged, so that any bitmap with the right signature leaves its
    // scratch copy behind, whatever else is wrong with it; and from the header the copy read,
    // so that a bitmap rewritten in place since the first read is listed as the copy has it.
    const SpriteLayout layout = sprite_layout(copy.header, length);
    if (!layout.is_sprite) {
        return report_failure(kInvalidFormat);
    }
    return write_and_report_listing(layout.rows, buffer, held, kept_scratch);
}

} // namespace bitloom
