#include "run.hpp"

#include "convert/bitmap_fields.hpp"
#include "convert/scratch_file.hpp"
#include "convert/sprite_listing.hpp"

#include <filesystem>
#include <fstream>
#include <optional>

namespace bitloom {

namespace {

constexpr char kListingName[] = "sprite.txt";
constexpr char kScratchName[] = "sprite.tmp";

constexpr const char *kBanner[] = {
    "", "*** Bitloom 1.2 ***", "    by Velmar", "   velmar@example.com", "",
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

void print_banner(std::ostream &console) {
    for (const char *line : kBanner) {
        console << line << '\n';
    }
}

// Every message but the usage line and the scratch-file failure stands below an empty line.
int report(std::ostream &console, const char *message, int exit_code) {
    console << '\n' << message << '\n';
    return exit_code;
}

int report_failure(std::ostream &console, const char *message) {
    return report(console, message, kExitFailure);
}

int report_scratch_failure(std::ostream &console) {
    for (const char *line : kScratchFailure) {
        console << line << '\n';
    }
    return kExitFailure;
}

int report_usage(std::ostream &console) {
    console << kUsage << '\n';
    return kExitFailure;
}

// A directory opens like a file on some systems and then reads as nothing; it is not a
// bitmap, so it counts as a file that could not be opened.
bool open_bitmap(std::ifstream &input, const std::filesystem::path &path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        return false;
    }
    input.open(path, std::ios::in | std::ios::binary);
    return input.is_open();
}

// Empties the listing up front, so that a failed run never leaves an old listing that
// looks like the result of this one.
void empty_listing(std::ofstream &output) {
    output.open(kListingName, std::ios::out | std::ios::trunc | std::ios::binary);
    output.close();
}

// A header too short to hold the width and height is no sprite header either.
bool is_sprite_header(const std::optional<std::uint16_t> &width,
                      const std::optional<std::uint16_t> &height) {
    return width && height && *width == kSpriteWidth;
}

// Reads the rows back from the scratch file into a new listing. The listing is closed
// before success is reported, so that a write that fails late is not reported as success.
int write_sprite_listing(std::ifstream &input, std::uint16_t height, std::ostream &console) {
    input.open(kScratchName, std::ios::in | std::ios::binary);
    if (!input.is_open()) {
        return report_scratch_failure(console);
    }
    std::ofstream listing(kListingName, std::ios::out | std::ios::trunc | std::ios::binary);
    const ListingResult result = write_listing(input, listing, height);
    if (result == ListingResult::rows_missing) {
        return report_failure(console, kInvalidFormat);
    }
    listing.close();
    if (result == ListingResult::write_failed || !listing) {
        return report_failure(console, kErrorWriting);
    }
    input.close();
    return report(console, kSuccess, kExitSuccess);
}

} // namespace

int run_bitloom(const std::vector<std::filesystem::path> &arguments, std::ostream &console) {
    print_banner(console);
    if (arguments.empty()) {
        return report_usage(console);
    }

    std::ifstream input;
    std::ofstream output;
    if (!open_bitmap(input, arguments.front())) {
        return report_failure(console, kErrorOpening);
    }
    empty_listing(output);

    const auto signature = read_signature(input);
    if (signature != kBitmapSignature) {
        return report_failure(console, kInvalidFormat);
    }

    output.open(kScratchName, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!output.is_open()) {
        return report_scratch_failure(console);
    }
    write_word_reversed(input, output);
    const auto width = read_width(input);
    const auto height = read_height(input);
    // Closing flushes the scratch file; a full disk shows up here.
    output.close();
    input.close();
    if (!output) {
        return report_scratch_failure(console);
    }
    if (!is_sprite_header(width, height)) {
        return report_failure(console, kInvalidFormat);
    }
    return write_sprite_listing(input, *height, console);
}

} // namespace bitloom
