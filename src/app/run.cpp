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

int report_usage() {
    platform::write_console_line(kUsage);
    return kExitFailure;
}

// Which step a run failed at, each with the message it ends with; none for a run that made
// its listing. The order is that of kEndings.
enum class Failure { none, opening, format, writing, scratch };
constexpr const char *kEndings[] = {kSuccess, kErrorOpening, kInvalidFormat, kErrorWriting};

int report(Failure failure) {
    if (failure == Failure::scratch) {
        for (const char *line : kScratchFailure) {
            platform::write_console_line(line);
        }
        return kExitFailure;
    }
    // Every other message stands below an empty line.
    const int exit_code = failure == Failure::none ? kExitSuccess : kExitFailure;
    platform::write_console_line("");
    platform::write_console_line(kEndings[static_cast<int>(failure)]);
    return exit_code;
}

// The files the run writes, as it holds them: the hold's handles, until a write takes one
// over, and the scratch file kept to be read back through, where the system keeps one.
struct OwnFiles {
    platform::HeldFiles held;
    InputFile kept_scratch;
};

// An own file opened for writing from its start: through the handle its hold opened, where
// the system holds it, so that a name swapped since is never written through; else created.
// A file opened through the hold is its handle: closing it lets go of the hold.
OutputFile own_file_for_writing(InputFile held, const char *name) {
    return platform::is_open(held) ? platform::empty_for_writing(held)
                                   : platform::create_for_writing(name);
}

void close_if_open(InputFile file) {
    if (platform::is_open(file)) {
        platform::close_file(file);
    }
}

// Closes what the run still has of its own files: the hold's handles that no write took over,
// and the scratch file kept where no listing was made of it. Where nothing is held (DOS), the
// run has none of these.
void close_own_files(const OwnFiles &own) {
    if (platform::kHoldsOwnFiles) {
        close_if_open(own.held.listing);
        close_if_open(own.held.scratch);
        close_if_open(own.kept_scratch);
    }
}

// The bitmap the user named, opened once the own files are told apart from each other and the
// console; kNoHandle where the run must not go on.
InputFile open_bitmap(const platform::Console &console, const platform::PathChar *path) {
    return own_files_apart(console) ? platform::open_for_reading(path)
                                    : InputFile{platform::kNoHandle};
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

// Empties the listing up front, so that a failed run never leaves an old listing that
// looks like the result of this one. A held listing stays open, held.
void empty_listing(InputFile held) {
    const OutputFile listing = own_file_for_writing(held, kListingName);
    if (platform::is_open(listing) && !platform::is_open(held)) {
        platform::close_file(listing);
    }
}

// Whether the disk has room for the scratch copy of the bitmap and then for its listing, as
// long as the header read up front can make it, found out before either is written; if not,
// the failure of the step that would not fit.
Failure room_for_outputs(const BitmapHeader &header, platform::FileOffset length) {
    const platform::PlannedFile scratch{kScratchName, scratch_length(length)};
    const SpriteLayout layout = sprite_layout(header, length);
    const platform::FileOffset listing_length =
        layout.is_sprite ? longest_listing(layout.rows.count) : 0;
    if (!platform::has_room_for(scratch, {kListingName, 0})) {
        return Failure::scratch;
    }
    if (!platform::has_room_for(scratch, {kListingName, listing_length})) {
        return Failure::writing;
    }
    return Failure::none;
}

// Whether the header read up front lets the copy begin: it is whole, it has the signature, and
// the disk has room for both files.
Failure check_header(InputFile bitmap, platform::FileOffset length) {
    const BitmapHeader header = read_header(bitmap);
    if (!has_whole_header(header, length)) {
        return Failure::scratch;
    }
    if (!has_signature(header)) {
        return Failure::format;
    }
    return room_for_outputs(header, length);
}

// Copies the bitmap, `length` bytes long, word-reversed into the scratch file and closes that,
// keeping a handle of it to read it back through where the system gives one. A scratch file
// that cannot be created or written whole, or a bitmap written to while it was copied, block by
// block, which may have left a copy that is part one file and part another, fails the step.
Failure copy_to_scratch(InputFile bitmap, platform::FileOffset length, platform::Buffer buffer,
                        OwnFiles &own, ScratchCopy &copy) {
    const platform::FileVersion version = platform::version_of(bitmap);
    const OutputFile scratch = own_file_for_writing(own.held.scratch, kScratchName);
    if (!platform::is_open(scratch)) {
        return Failure::scratch;
    }
    own.held.scratch = {platform::kNoHandle};
    copy = write_word_reversed(bitmap, length, scratch, buffer);
    // Closing the scratch file is the last chance for a full disk to show.
    const bool closed = platform::close_keeping_for_reading(scratch, own.kept_scratch);
    const bool unchanged = platform::unchanged_since(bitmap, version);
    return closed && copy.complete && unchanged ? Failure::none : Failure::scratch;
}

// Makes the scratch copy of the bitmap the user named `path`, `length` bytes long, once it is
// known to be no own file, the own files are held apart from it and the console, the listing
// is emptied and the header read up front lets the copy begin. A length of -1 says the bitmap
// cannot be read from the end and from any position.
Failure copy_bitmap(const platform::Console &console, InputFile bitmap,
                    const platform::PathChar *path, platform::FileOffset length,
                    platform::Buffer buffer, OwnFiles &own, ScratchCopy &copy) {
    if (length < 0 || may_be_own_file(bitmap, path) ||
        !hold_own_files_apart(console, bitmap, path, own.held)) {
        return Failure::opening;
    }
    empty_listing(own.held.listing);
    const Failure header = check_header(bitmap, length);
    return header != Failure::none ? header : copy_to_scratch(bitmap, length, buffer, own, copy);
}

// Lists the scratch copy of a bitmap `length` bytes long. Only now is the layout judged, so
// that any bitmap with the right signature leaves its scratch copy behind, whatever else is
// wrong with it; and from the header the copy read, so that a bitmap rewritten in place since
// the first read is listed as the copy has it. The rows are read back through the handle kept
// of the scratch file, where the system keeps one. The listing is closed before success is
// reported, so that a write that fails late is not reported as success.
Failure list_copy(const ScratchCopy &copy, platform::FileOffset length, platform::Buffer buffer,
                  OwnFiles &own) {
    const SpriteLayout layout = sprite_layout(copy.header, length);
    if (!layout.is_sprite) {
        return Failure::format;
    }
    const InputFile scratch = platform::is_open(own.kept_scratch)
                                  ? own.kept_scratch
                                  : platform::open_for_reading(kScratchName);
    own.kept_scratch = {platform::kNoHandle};
    if (!platform::is_open(scratch)) {
        return Failure::scratch;
    }
    const OutputFile listing = own_file_for_writing(own.held.listing, kListingName);
    ListingResult result = write_listing(scratch, listing, layout.rows, buffer);
    if (platform::is_open(listing)) {
        // The listing's close lets go of its hold, if it was held.
        own.held.listing = {platform::kNoHandle};
        if (!platform::close_file(listing) && result == ListingResult::complete) {
            result = ListingResult::write_failed;
        }
    }
    platform::close_file(scratch);
    switch (result) {
    case ListingResult::scratch_unreadable:
        return Failure::scratch;
    case ListingResult::write_failed:
        return Failure::writing;
    case ListingResult::complete:
        break;
    }
    return Failure::none;
}

} // namespace

int run_bitloom(const platform::PathChar *bitmap_path) {
    // What standard output is, asked before anything has been written to it.
    const platform::Console console = platform::console_at_start();
    print_banner();
    if (bitmap_path == nullptr) {
        return report_usage();
    }
    const InputFile bitmap = open_bitmap(console, bitmap_path);
    if (!platform::is_open(bitmap)) {
        return report(Failure::opening);
    }
    platform::Block block;
    const platform::Buffer buffer{block, sizeof block};
    OwnFiles own{{{platform::kNoHandle}, {platform::kNoHandle}, false}, {platform::kNoHandle}};
    // Made by the copy, and read only where the copy is made.
    ScratchCopy copy;
    const platform::FileOffset length = platform::file_length(bitmap);
    const Failure copied = copy_bitmap(console, bitmap, bitmap_path, length, buffer, own, copy);
    // Closed before the listing is made, so that on DOS, which holds nothing, no more than two
    // files are ever open at once, all it may leave a program. Elsewhere the held listing is
    // open besides, and for a moment a fourth file, the scratch file's kept handle, made
    // before the scratch file is closed.
    platform::close_file(bitmap);
    const Failure failure = copied == Failure::none ? list_copy(copy, length, buffer, own) : copied;
    // Every file the run opened is closed before it ends, on every path, so that no system is
    // left to close one after the program's own handling of disk errors is gone.
    close_own_files(own);
    return report(failure);
}

} // namespace bitloom
