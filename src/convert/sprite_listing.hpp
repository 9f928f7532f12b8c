#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

namespace bitloom {

enum class ListingResult {
    complete,
    rows_missing, // the height claims rows that the scratch file does not hold
    write_failed,
};

// Twice the height, doubled in 16 bits as the listing format has always done: heights of
// 16384 and up wrap to a negative limit and give no rows.
std::int32_t row_limit(std::uint16_t height);

// Whether every row word up to the limit lies inside a scratch file of this length.
bool rows_fit(std::streamoff scratch_length, std::int32_t limit);

// The value a row word is written as: its pixel bits inverted, so that a 1 marks colour
// index 0.
std::uint16_t row_value(std::uint16_t row_word);

// The value in binary, padded on the left to eight digits and never cut.
std::string row_digits(std::uint16_t value);

// One listing line, with its CR LF.
std::string listing_line(std::uint16_t row_word);

// Writes one line per row, top row first, flushing each. Nothing is written unless all
// rows are present.
ListingResult write_listing(std::istream &scratch, std::ostream &listing, std::uint16_t height);

} // namespace bitloom
