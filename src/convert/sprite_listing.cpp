#include "sprite_listing.hpp"

#include "bitmap_fields.hpp"

namespace bitloom {

namespace {

constexpr char kLinePrefix[] = "\t.db %";
// Written as bytes, never through text-mode translation, so the file is the same everywhere.
constexpr char kLineEnd[] = "\r\n";
constexpr std::size_t kMinDigits = 8;
constexpr std::uint16_t kPixelMask = 0x00FF;
constexpr std::uint16_t kNegativeCorrection = 0x0100;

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
    for (std::int32_t row_index = 1; row_index <= limit; row_index += 2) {
        const auto row_word = read_word_at(scratch, row_offset(row_index));
        if (!row_word) {
            return ListingResult::rows_missing;
        }
        if (!(listing << listing_line(*row_word)).flush()) {
            return ListingResult::write_failed;
        }
    }
    return ListingResult::complete;
}

} // namespace bitloom
