#include "bitmap_fields.hpp"

#include "platform/bytes.hpp"

namespace bitloom {

namespace {

using platform::FileOffset;

// The fields of the file header (14 bytes) and of the Windows info header that follows it.
constexpr std::size_t kDataOffsetField = 10;
constexpr std::size_t kInfoSizeField = 14;
constexpr std::size_t kWidthField = 18;
constexpr std::size_t kHeightField = 22;
constexpr std::size_t kPlanesField = 26;
constexpr std::size_t kBitsPerPixelField = 28;
constexpr std::size_t kCompressionField = 30;
constexpr std::size_t kColoursUsedField = 46;

constexpr std::uint32_t kFileHeaderSize = 14;
// The smallest Windows info header; the OS/2 one of 12 bytes has its fields elsewhere.
constexpr std::uint32_t kSmallestInfoHeader = 40;
constexpr std::uint32_t kSpriteWidth = 8;
constexpr std::uint32_t kPlanes = 1;
constexpr std::uint32_t kBitsPerPixel = 1;
constexpr std::uint32_t kUncompressed = 0;
// A 1-bit pixel indexes two colours; a colours-used field of 0 means all of them.
constexpr std::uint32_t kMostColours = 2;
constexpr std::uint32_t kColourEntryBytes = 4;

std::uint32_t u16_at(const BitmapHeader &header, std::size_t offset) {
    return platform::word_at(header.bytes + offset);
}

std::uint32_t u32_at(const BitmapHeader &header, std::size_t offset) {
    return platform::dword_at(header.bytes + offset);
}

// The colour-table entries the header declares, or 0 when it declares more than a 1-bit
// pixel can index.
std::uint32_t colour_entries(const BitmapHeader &header) {
    const std::uint32_t used = u32_at(header, kColoursUsedField);
    if (used > kMostColours) {
        return 0;
    }
    return used == 0 ? kMostColours : used;
}

// The fields alone; where the rows lie is checked against the length. A height is a signed
// field, so a top-down (negative) one is far above the tallest sprite as an unsigned value.
bool has_sprite_fields(const BitmapHeader &header) {
    return header.length == kHeaderBytes && has_signature(header) &&
           u32_at(header, kInfoSizeField) >= kSmallestInfoHeader &&
           u32_at(header, kWidthField) == kSpriteWidth &&
           u32_at(header, kHeightField) <= static_cast<std::uint32_t>(kTallestSprite) &&
           u16_at(header, kPlanesField) == kPlanes &&
           u16_at(header, kBitsPerPixelField) == kBitsPerPixel &&
           u32_at(header, kCompressionField) == kUncompressed && colour_entries(header) != 0;
}

} // namespace

BitmapHeader read_header(platform::InputFile bitmap) {
    BitmapHeader header{{}, 0};
    header.length = platform::read_at(bitmap, 0, header.bytes, kHeaderBytes);
    return header;
}

bool has_whole_header(const BitmapHeader &header, FileOffset length) {
    const bool longer_than_header = length >= static_cast<FileOffset>(kHeaderBytes);
    return longer_than_header ? header.length == kHeaderBytes
                              : static_cast<FileOffset>(header.length) == length;
}

bool has_signature(const BitmapHeader &header) {
    return header.length >= kWordSize && u16_at(header, 0) == kBitmapSignature;
}

// The header size and the data offset are unsigned 32-bit fields and a DOS position is a
// signed 32-bit one, so the bounds are compared as 64-bit values, where no sum can wrap.
SpriteLayout sprite_layout(const BitmapHeader &header, FileOffset length) {
    constexpr SpriteLayout kNoSprite{false, {0, 0}};
    if (length < 0 || !has_sprite_fields(header)) {
        return kNoSprite;
    }
    const std::uint64_t table_end = std::uint64_t{kFileHeaderSize} +
                                    u32_at(header, kInfoSizeField) +
                                    std::uint64_t{kColourEntryBytes} * colour_entries(header);
    const std::uint64_t data_offset = u32_at(header, kDataOffsetField);
    const auto rows = static_cast<std::int32_t>(u32_at(header, kHeightField));
    // At most kTallestSprite rows, so their bytes fit any size_t.
    const std::uint64_t rows_end = data_offset + kRowBytes * static_cast<std::size_t>(rows);
    const auto file_end = static_cast<std::uint64_t>(length);
    if (data_offset < table_end || rows_end > file_end || ((file_end - rows_end) & 1U) != 0) {
        return kNoSprite;
    }
    return {true, {rows, static_cast<FileOffset>(file_end - rows_end)}};
}

} // namespace bitloom
