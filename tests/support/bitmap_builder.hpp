#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bitloom::test {

// One 4-byte stored row of a 1-bit, 8-pixel-wide bitmap.
struct StoredRow {
    std::uint8_t pixels = 0;
    std::uint8_t padding1 = 0;
    std::uint8_t padding2 = 0;
    std::uint8_t padding3 = 0;
};

// A complete 1-bit bitmap (file header, info header, black-and-white colour table) with
// the rows given top row first and stored bottom-up. Width and height default to the
// sprite's own; tests override them to describe bitmaps that lie.
std::string sprite_bitmap(const std::vector<StoredRow> &rows_top_first, std::int32_t width = 8);
std::string sprite_bitmap(const std::vector<StoredRow> &rows_top_first, std::int32_t width,
                          std::int32_t height);

// The same with an info header of `info_size` bytes (108 and 124 for the later header
// versions): the fields of the 40-byte header, then zeros. The pixel data follows the
// colour table, and the header's data offset says so.
std::string sprite_bitmap_with_info(const std::vector<StoredRow> &rows_top_first,
                                    std::uint32_t info_size, std::int32_t height);

// A header field, by its offset in the file: a type of its own, so that a field and the value
// it is set to cannot be swapped.
struct HeaderField {
    std::size_t offset;
};

// The bitmap with the little-endian 16-bit or 32-bit `field` set to `value`.
std::string with_u16(std::string bitmap, HeaderField field, std::uint16_t value);
std::string with_u32(std::string bitmap, HeaderField field, std::uint32_t value);

// The header fields that tests set to describe bitmaps that lie.
inline constexpr HeaderField kDataOffsetField{10};
inline constexpr HeaderField kInfoSizeField{14};
inline constexpr HeaderField kWidthField{18};
inline constexpr HeaderField kHeightField{22};
inline constexpr HeaderField kPlanesField{26};
inline constexpr HeaderField kBitsPerPixelField{28};
inline constexpr HeaderField kCompressionField{30};
inline constexpr HeaderField kColoursUsedField{46};

// The sprite bitmap with a colour table of one entry, black, as a tool writes it for a
// sprite of one colour: colours used 1 and the pixel data right after that entry.
std::string with_one_colour(const std::string &sprite);

// The plain word reversal the scratch file must hold, one word at a time.
std::string reference_reversal(const std::string &bytes);

} // namespace bitloom::test
