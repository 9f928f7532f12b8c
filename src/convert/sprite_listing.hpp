#pragma once

#include "platform/platform.hpp"

#include <cstddef>
#include <cstdint>

namespace bitloom {

enum class ListingResult {
    complete,
    rows_missing,       // the height claims rows that the scratch file does not hold
    scratch_unreadable, // the scratch file could not be measured or read back
    write_failed,       // the listing could not be created or written
};

// A tab, ".db %", at most 16 digits and CR LF.
inline constexpr std::size_t kLongestLine = 24;

struct ListingLine {
    char text[kLongestLine];
    std::size_t length;
};

// Twice the height, doubled in 16 bits as the listing format has always done and taken as
// signed: heights from 16384 to 32767 wrap to a negative limit, heights below -16384 to a
// positive one.
std::int32_t row_limit(std::uint16_t height);

// Whether every row word up to the limit lies inside a scratch file of this length.
bool rows_fit(platform::FileOffset scratch_length, std::int32_t limit);

// The value a row word is written as: its pixel bits inverted, so that a 1 marks colour
// index 0.
std::uint16_t row_value(std::uint16_t row_word);

// One listing line for a row word: the value in binary, padded on the left to eight digits
// and never cut, between the line's prefix and its CR LF.
ListingLine listing_line(std::uint16_t row_word);

// Reads the row words back from the scratch file, a block at a time through `buffer`, and
// writes one line per row, top row first, each straight to the file as it is made. Nothing
// is written unless all rows are present.
ListingResult write_listing(platform::InputFile scratch, platform::OutputFile listing,
                            std::uint16_t height, platform::Buffer buffer);

} // namespace bitloom
