#pragma once

#include <cstdint>
#include <istream>
#include <optional>

namespace bitloom {

// The bitmap header fields the converter reads. Width and height are 32-bit fields in the
// header, but only their low 16 bits decide anything.
inline constexpr std::uint16_t kBitmapSignature = 0x4D42; // "BM" read little-endian
inline constexpr std::streamoff kWidthOffset = 18;
inline constexpr std::streamoff kHeightOffset = 22;
inline constexpr std::uint16_t kSpriteWidth = 8;

// The 16-bit value of a little-endian byte pair.
std::uint16_t word_from_bytes(char low, char high);

// A 16-bit little-endian word from the current position, or nothing when the stream
// cannot deliver both bytes.
std::optional<std::uint16_t> read_word(std::istream &stream);

// The same, from an absolute offset.
std::optional<std::uint16_t> read_word_at(std::istream &stream, std::streamoff offset);

// Reads the signature from the start of a freshly opened stream, without seeking.
std::optional<std::uint16_t> read_signature(std::istream &bitmap);

std::optional<std::uint16_t> read_width(std::istream &bitmap);
std::optional<std::uint16_t> read_height(std::istream &bitmap);

// The stream's length in bytes; the read position is left at the end.
std::streamoff stream_length(std::istream &stream);

// Reinterprets a 16-bit pattern as two's complement, the same on every compiler.
std::int16_t to_signed16(std::uint16_t word);

} // namespace bitloom
