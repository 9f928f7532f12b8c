#pragma once

#include "platform/platform.hpp"

#include <cstddef>
#include <cstdint>

namespace bitloom {

// The bitmap header fields the converter reads. Width and height are 32-bit fields in the
// header, but only their low 16 bits decide anything. The pixel-data offset only bounds the
// rows: they are always taken from the end of the file.
inline constexpr std::uint16_t kBitmapSignature = 0x4D42; // "BM" read little-endian
inline constexpr platform::FileOffset kDataOffsetOffset = 10;
inline constexpr platform::FileOffset kWidthOffset = 18;
inline constexpr platform::FileOffset kHeightOffset = 22;
inline constexpr std::uint16_t kSpriteWidth = 8;
// Every field, and every unit the scratch file reverses, is a 16-bit word of two bytes.
inline constexpr std::size_t kWordSize = 2;

// A 16-bit field as read from a file: present only when both of its bytes could be read.
struct Field {
    bool present;
    std::uint16_t value;
};

// A 32-bit field, present only when all four of its bytes could be read.
struct LongField {
    bool present;
    std::uint32_t value;
};

// The 16-bit value of a little-endian byte pair. Inline, since the listing makes one per line.
inline std::uint16_t word_from_bytes(unsigned char low, unsigned char high) {
    constexpr unsigned kBitsPerByte = 8;
    return static_cast<std::uint16_t>(low | high << kBitsPerByte);
}

// Reads exactly `size` bytes from `offset` bytes after the start. False when the file cannot
// seek there or ends before all of them are read.
bool read_at(platform::InputFile file, platform::FileOffset offset, unsigned char *bytes,
             std::size_t size);

// A 16-bit little-endian word from an absolute offset.
Field read_word_at(platform::InputFile file, platform::FileOffset offset);

// The signature at the start of the file.
Field read_signature(platform::InputFile bitmap);

Field read_width(platform::InputFile bitmap);
Field read_height(platform::InputFile bitmap);
// The unsigned 32-bit little-endian offset of the pixel data from the start of the file.
LongField read_data_offset(platform::InputFile bitmap);

// The bytes from the pixel-data offset to the end of a bitmap `length` bytes long: the most
// the rows can take. None when the offset lies at or beyond the end.
platform::FileOffset pixel_data_length(platform::FileOffset length, std::uint32_t data_offset);

// Whether a field is present and holds `value`.
bool field_is(const Field &field, std::uint16_t value);

// Reinterprets a 16-bit pattern as two's complement, the same on every compiler. Inline,
// since the listing tests one row word per line.
inline std::int16_t to_signed16(std::uint16_t word) {
    constexpr std::uint16_t kSignBit = 0x8000;
    constexpr std::int32_t kWordValues = 0x10000;
    return static_cast<std::int16_t>(word < kSignBit ? std::int32_t{word}
                                                     : std::int32_t{word} - kWordValues);
}

} // namespace bitloom
