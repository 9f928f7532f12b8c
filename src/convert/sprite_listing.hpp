#pragma once

#include "convert/bitmap_fields.hpp"
#include "platform/platform.hpp"

#include <cstddef>
#include <cstdint>

namespace bitloom {

enum class ListingResult {
    complete,
    scratch_unreadable, // the scratch file could not be measured, or read back whole
    write_failed,       // the listing could not be created or written
};

// A tab, ".db %", at most 16 digits and CR LF.
inline constexpr std::size_t kLongestLine = 24;

struct ListingLine {
    char text[kLongestLine];
    std::size_t length;
};

// The most bytes a listing of `rows` lines can take, every line at its longest.
platform::FileOffset longest_listing(std::int32_t rows);

// Reinterprets a 16-bit pattern as two's complement, the same on every compiler. Inline,
// since the listing tests one row word per line.
inline std::int16_t to_signed16(std::uint16_t word) {
    constexpr std::uint16_t kSignBit = 0x8000;
    constexpr std::int32_t kWordValues = 0x10000;
    return static_cast<std::int16_t>(word < kSignBit ? std::int32_t{word}
                                                     : std::int32_t{word} - kWordValues);
}

// The value a row word is written as: its pixel bits inverted, so that a 1 marks colour
// index 0.
std::uint16_t row_value(std::uint16_t row_word);

// A line that holds the line's prefix alone. The listing writer makes every line of a block
// in one such line, so that the prefix is put there once per block.
ListingLine line_with_prefix();

// Makes `line`, which begins with the line's prefix, the listing line of a row word: the value
// in binary, padded on the left to eight digits and never cut, between the prefix and its
// CR LF.
void finish_line(ListingLine &line, std::uint16_t row_word);

// Reads the row words of `rows` back from the scratch file, the word-reversed copy of the
// bitmap, a block at a time through `buffer`, and writes one line per row, top row first,
// each straight to the file as it is made. In that copy the bytes that followed the rows
// come first, so the rows start `rows.bytes_after_rows` bytes in. The scratch file's length is
// checked first, so that nothing is written when it is too short for all of them; a read that
// fails later ends the listing part way, reported as scratch_unreadable.
ListingResult write_listing(platform::InputFile scratch, platform::OutputFile listing,
                            const SpriteRows &rows, platform::Buffer buffer);

} // namespace bitloom
