#include "run.hpp"

#include "app/version.hpp"

#include "convert/bitmap_fields.hpp"
#include "convert/scratch_file.hpp"
#include "convert/sprite_listing.hpp"

namespace bitloom {

namespace {

using platform::InputFile;
using platform::OutputFile;

constexpr char kListingName[] = "sprite.txt";
constexpr char kScratchName[] = "sprite.tmp";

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

// Whether the opened bitmap, of this length, can go through a conversion at all. It must be
// read from the end and from any position (a length of -1 says it cannot), and it must not be
// the listing or the scratch file, which the run truncates before the bitmap has been read:
// the user's only copy would be lost.
bool is_convertible(platform::FileOffset length, const platform::PathChar *bitmap_path) {
    return length >= 0 && !platform::same_file(bitmap_path, kListingName) &&
           !platform::same_file(bitmap_path, kScratchName);
}

// Empties the listing up front, so that a failed run never leaves an old listing that
// looks like the result of this one.
void empty_listing() {
    const OutputFile listing = platform::create_for_writing(kListingName);
    if (platform::is_open(listing)) {
        platform::close_file(listing);
    }
}

// The header fields read after the copy, the room they leave for the rows, and whether the
// copy is complete.
struct ScratchCopy {
    bool written;
    Field width;
    Field height;
    platform::FileOffset pixel_bytes;
};

// A header too short to hold the width and height is no sprite header either.
bool is_sprite_header(const ScratchCopy &copy) {
    return field_is(copy.width, kSpriteWidth) && copy.height.present;
}

int report_listing_result(ListingResult result) {
    switch (result) {
    case ListingResult::rows_missing:
        return report_failure(kInvalidFormat);
    case ListingResult::scratch_unreadable:
        return report_scratch_failure();
    case ListingResult::write_failed:
        return report_failure(kErrorWriting);
    case ListingResult::complete:
        break;
    }
    return report(kSuccess, kExitSuccess);
}

// Reads the rows back from the scratch file into a new listing. The listing is closed
// before success is reported, so that a write that fails late is not reported as success.
int write_sprite_listing(const ScratchCopy &copy, platform::Buffer buffer) {
    const InputFile scratch = platform::open_for_reading(kScratchName);
    if (!platform::is_open(scratch)) {
        return report_scratch_failure();
    }
    const OutputFile listing = platform::create_for_writing(kListingName);
    ListingResult result =
        write_listing(scratch, listing, {copy.height.value, copy.pixel_bytes}, buffer);
    if (result == ListingResult::complete && !platform::close_file(listing)) {
        result = ListingResult::write_failed;
    }
    if (result == ListingResult::complete) {
        platform::close_file(scratch);
    }
    return report_listing_result(result);
}

// Copies the bitmap, `length` bytes long, word-reversed into a new scratch file, then reads the
// header fields and closes both files. Not written when the scratch file cannot be created or
// written whole.
ScratchCopy write_scratch_file(InputFile bitmap, platform::FileOffset length,
                               platform::Buffer buffer) {
    const OutputFile scratch = platform::create_for_writing(kScratchName);
    if (!platform::is_open(scratch)) {
        return {false, {false, 0}, {false, 0}, 0};
    }
    const bool copied = write_word_reversed(bitmap, scratch, buffer);
    const Field width = read_width(bitmap);
    const Field height = read_height(bitmap);
    const LongField data_offset = read_data_offset(bitmap);
    const platform::FileOffset pixel_bytes =
        data_offset.present ? pixel_data_length(length, data_offset.value) : 0;
    // Closing the scratch file is the last chance for a full disk to show.
    const bool stored = platform::close_file(scratch);
    platform::close_file(bitmap);
    return {copied && stored, width, height, pixel_bytes};
}

} // namespace

int run_bitloom(const platform::PathChar *bitmap_path) {
    print_banner();
    if (bitmap_path == nullptr) {
        return report_usage();
    }
    const InputFile bitmap = platform::open_path_for_reading(bitmap_path);
    if (!platform::is_open(bitmap)) {
        return report_failure(kErrorOpening);
    }
    const platform::FileOffset length = platform::file_length(bitmap);
    if (!is_convertible(length, bitmap_path)) {
        return report_failure(kErrorOpening);
    }
    empty_listing();
    if (!field_is(read_signature(bitmap), kBitmapSignature)) {
        return report_failure(kInvalidFormat);
    }
    platform::Block block;
    const platform::Buffer buffer{block, sizeof block};
    const ScratchCopy copy = write_scratch_file(bitmap, length, buffer);
    if (!copy.written) {
        return report_scratch_failure();
    }
    if (!is_sprite_header(copy)) {
        return report_failure(kInvalidFormat);
    }
    return write_sprite_listing(copy, buffer);
}

} // namespace bitloom
