/*
 * Builds 1-bit bitmaps as byte strings for the tests, and works out the word reversal they are
 * compared with. The sprite builders choose width, height and info header size and leave the
 * layout to bitmap_with; the with_ functions then change header fields in a copy, so calls can be
 * nested to make one odd header out of a good one. No state is shared between calls.
 */
#include "bitmap_builder.hpp"

namespace bitloom::test {

namespace {

// With the 40-byte info header and two 4-byte colours, the rows start at 14 + 40 + 8 = 62.
constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kColourTableSize = 8;
// The resolution that image tools write for 72 dots per inch, in pixels per metre; Bitloom
// reads neither field.
constexpr std::uint32_t kPixelsPerMetre = 2835;

// Appends the low byte first, as bitmaps store numbers, and drops bits above the lowest 16.
void put_u16(std::string &out, std::uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8 & 0xFF);
}

void put_u32(std::string &out, std::uint32_t value) {
    put_u16(out, value & 0xFFFF);
    put_u16(out, value >> 16);
}

std::string bitmap_with(const std::vector<StoredRow> &rows_top_first, std::int32_t width,
                        std::int32_t height, std::uint32_t info_size) {
    // The size comes from the rows given, not from the height, so a test can claim a height the
    // data does not have. Eight rows give 32 bytes and a file of 94.
    const auto image_size = static_cast<std::uint32_t>(rows_top_first.size() * 4);
    const std::uint32_t headers_size = kFileHeaderSize + info_size + kColourTableSize;
    std::string out = "BM";
    put_u32(out, headers_size + image_size);
    put_u32(out, 0);
    put_u32(out, headers_size);
    put_u32(out, info_size);
    // The cast keeps the bit pattern of a negative number: -8 is stored as 0xFFFFFFF8.
    put_u32(out, static_cast<std::uint32_t>(width));
    put_u32(out, static_cast<std::uint32_t>(height));
    put_u16(out, 1);
    put_u16(out, 1);
    put_u32(out, 0);
    put_u32(out, image_size);
    put_u32(out, kPixelsPerMetre);
    put_u32(out, kPixelsPerMetre);
    put_u32(out, 2);
    put_u32(out, 0);
    // The fields so far take 54 bytes. A larger info_size adds zeros up to the colour table, and
    // one below 40 cuts the last fields off, so the table starts where info_size says.
    out.resize(kFileHeaderSize + info_size, '\0');
    put_u32(out, 0x00000000); // index 0: black
    put_u32(out, 0x00FFFFFF); // index 1: white
    // Rows are stored bottom-up, so the list is walked from its end.
    for (auto row = rows_top_first.rbegin(); row != rows_top_first.rend(); ++row) {
        out += static_cast<char>(row->pixels);
        out += static_cast<char>(row->padding1);
        out += static_cast<char>(row->padding2);
        out += static_cast<char>(row->padding3);
    }
    return out;
}

} // namespace

std::string sprite_bitmap(const std::vector<StoredRow> &rows_top_first, std::int32_t width) {
    return sprite_bitmap(rows_top_first, width, static_cast<std::int32_t>(rows_top_first.size()));
}

std::string sprite_bitmap(const std::vector<StoredRow> &rows_top_first, std::int32_t width,
                          std::int32_t height) {
    return bitmap_with(rows_top_first, width, height, kInfoHeaderSize);
}

std::string sprite_bitmap_with_info(const std::vector<StoredRow> &rows_top_first,
                                    std::uint32_t info_size, std::int32_t height) {
    return bitmap_with(rows_top_first, 8, height, info_size);
}

std::string with_u16(std::string bitmap, HeaderField field, std::uint16_t value) {
    std::string bytes;
    put_u16(bytes, value);
    // As many bytes go in as come out, so later offsets stay put for a field that lies within the
    // bitmap.
    return bitmap.replace(field.offset, bytes.size(), bytes);
}

std::string with_u32(std::string bitmap, HeaderField field, std::uint32_t value) {
    std::string bytes;
    put_u32(bytes, value);
    return bitmap.replace(field.offset, bytes.size(), bytes);
}

std::string with_one_colour(const std::string &sprite) {
    // This is 14 + 40 + 4 = 58, so the sprite must have the 40-byte info header. Erasing the
    // second colour moves the rows to 58, the new data offset.
    constexpr std::size_t kSecondEntry = kFileHeaderSize + kInfoHeaderSize + 4;
    std::string out = with_u32(with_u32(sprite, kColoursUsedField, 1), kDataOffsetField,
                               static_cast<std::uint32_t>(kSecondEntry));
    return out.erase(kSecondEntry, 4);
}

std::string reference_reversal(const std::string &bytes) {
    std::string out;
    // Stopping below 2 keeps the unsigned counter from wrapping and leaves byte 0 out of an odd
    // length: "ABCDE" gives "DEBC". Empty input gives empty output.
    for (std::size_t end = bytes.size(); end >= 2; end -= 2) {
        out += bytes[end - 2];
        out += bytes[end - 1];
    }
    return out;
}

} // namespace bitloom::test
