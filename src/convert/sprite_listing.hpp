#pragma once

#include "platform/platform.hpp"

#include <cstddef>
#include <cstdint>

namespace bitloom {

enum class ListingResult {
    complete,
    rows_missing,       // the height claims rows that the pixel data does not hold
    scratch_unreadable, // the scratch file could not be measured or read back
    write_failed,       // the listing could not be created or written
};

// A tab, ".db %", at most 16 digits and CR LF.
inline constexpr std::size_t kLongestLine = 24;

struct ListingLine {
    char text[kLongestLine];
    std::size_t length;
};

// The row limit: twice the height, doubled in 16 bits as the listing format has always done
// and taken as signed. Heights from 16384 to 32767 wrap to a negative limit, heights below
// -16384 to a positive one.
std::int32_t doubled_height(std::uint16_t height);

// The number of listing lines a height gives: half the row limit, none when it is not above 0.
std::int32_t line_count(std::uint16_t height);

// Whether the row words of `lines` rows fit in `room` bytes: 4 bytes per row.
bool rows_fit(platform::FileOffset room, std::int32_t lines);

// The value a row word is written as: its pixel bits inverted, so that a 1 marks colour
// index 0.
std::uint16_t row_value(std::uint16_t row_word);

// One listing line for a row word: the value in binary, padded on the left to eight digits
// and never cut, between the line's prefix and its CR LF.
ListingLine listing_line(std::uint16_t row_word);

// What decides the rows of a listing: the height field, and the length of the pixel data,
// from the data offset to the end of the bitmap, that they must lie in.
struct RowBounds {
    std::uint16_t height;
    platform::FileOffset pixel_bytes;
};

// Reads the row words back from the scratch file, a block at a time through `buffer`, and
// writes one line per row, top row first, each straight to the file as it is made. Nothing
// is written unless all rows lie inside the scratch file and inside the pixel data.
ListingResult write_listing(platform::InputFile scratch, platform::OutputFile listing,
                            RowBounds rows, platform::Buffer buffer);

} // namespace bitloom
