#include "sprite_listing.hpp"

#include "bitmap_fields.hpp"
#include "scratch_file.hpp"

#include <vector>

namespace bitloom {

namespace {

constexpr char kLinePrefix[] = "\t.db %";
// Written as bytes, never through text-mode translation, so the file is the same everywhere.
constexpr char kLineEnd[] = "\r\n";
constexpr std::size_t kMinDigits = 8;
constexpr std::uint16_t kPixelMask = 0x00FF;
constexpr std::uint16_t kNegativeCorrection = 0x0100;
// Each stored row is 4 bytes; its row word is the middle pair once the words are reversed.
constexpr std::size_t kFirstRowWord = 2;
constexpr std::size_t kRowStride = 4;
// The largest row limit a 16-bit doubling can give.
constexpr std::int32_t kLargestRowLimit = 32766;
static_assert(std::size_t{2} * kLargestRowLimit <= kBlockSize, "the rows must fit in one block");

// The row word of row index i (1, 3, 5, ...) starts at scratch offset 2 * i.
std::streamoff row_offset(std::int32_t row_index) {
    return std::streamoff{2} * row_index;
}

} // namespace

std::int32_t row_limit(std::uint16_t height) {
    return to_signed16(static_cast<std::uint16_t>(height << 1));
}

bool rows_fit(std::streamoff scratch_length, std::int32_t limit) {
    // The limit is even, so the last row index is limit - 1 and its word ends at 2 * limit.
    return limit < 1 || row_offset(limit) <= scratch_length;
}

std::uint16_t row_value(std::uint16_t row_word) {
    auto value = static_cast<std::uint16_t>(row_word ^ kPixelMask);
    if (to_signed16(value) < 0) {
        value = static_cast<std::uint16_t>(value + kNegativeCorrection);
    }
    return value;
}

std::string row_digits(std::uint16_t value) {
    std::string digits;
    for (unsigned rest = value; rest != 0; rest >>= 1) {
        digits.insert(digits.begin(), (rest & 1U) != 0 ? '1' : '0');
    }
    if (digits.size() < kMinDigits) {
        digits.insert(0, kMinDigits - digits.size(), '0');
    }
    return digits;
}

std::string listing_line(std::uint16_t row_word) {
    return kLinePrefix + row_digits(row_value(row_word)) + kLineEnd;
}

ListingResult write_listing(std::istream &scratch, std::ostream &listing, std::uint16_t height) {
    const std::int32_t limit = row_limit(height);
    if (!rows_fit(stream_length(scratch), limit)) {
        return ListingResult::rows_missing;
    }
    if (!listing) {
        return ListingResult::write_failed;
    }
    // All row words lie in the first 2 * limit bytes, which one block holds: read them at
    // once and take every row word out of the block.
    const std::streamsize rows_end = limit < 1 ? 0 : row_offset(limit);
    std::vector<char> block(static_cast<std::size_t>(rows_end));
    scratch.clear();
    if (!scratch.seekg(0, std::ios::beg) || !scratch.read(block.data(), rows_end)) {
        return ListingResult::rows_missing;
    }
    for (std::size_t at = kFirstRowWord; at < block.size(); at += kRowStride) {
        if (!(listing << listing_line(word_from_bytes(block[at], block[at + 1]))).flush()) {
            return ListingResult::write_failed;
        }
    }
    return ListingResult::complete;
}

} // namespace bitloom
