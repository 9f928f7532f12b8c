#pragma once

#include "platform/platform.hpp"

#include <cstddef>
#include <cstdint>

namespace bitloom {

inline constexpr std::uint16_t kBitmapSignature = 0x4D42; // "BM" read little-endian
// The file header and the info header up to its colours-used field: every field that decides
// whether a bitmap is a sprite lies in these first bytes, so the header is read in one go.
inline constexpr std::size_t kHeaderBytes = 50;
// The most rows a sprite may have; a taller bitmap is refused.
inline constexpr std::int32_t kTallestSprite = 16383;
// Every stored row of a sprite: one pixel byte and three bytes of padding.
inline constexpr std::size_t kRowBytes = 4;
// The unit the scratch file reverses: two bytes, kept in their order, a 16-bit word.
inline constexpr std::size_t kWordSize = 2;

// The start of a bitmap as read: `length` of the header bytes are there.
struct BitmapHeader {
    unsigned char bytes[kHeaderBytes];
    std::size_t length;
};

// Where the rows of a sprite lie. `count` rows of kRowBytes end `bytes_after_rows` bytes before the
// end of the file, the top row last; whatever follows them (a colour profile) is no row.
struct SpriteRows {
    std::int32_t count;
    platform::FileOffset bytes_after_rows;
};

// What the header and the length say: a sprite and its rows, or not a sprite at all.
struct SpriteLayout {
    bool is_sprite;
    SpriteRows rows;
};

// As many of the header bytes as the file holds, in one read from its start.
BitmapHeader read_header(platform::InputFile bitmap);

// Whether the header read got every header byte a file `length` bytes long holds: a read that
// fails (a disk taken out, an I/O error) is not a file too short for a bitmap.
bool has_whole_header(const BitmapHeader &header, platform::FileOffset length);

// Whether the file starts with the bitmap signature.
bool has_signature(const BitmapHeader &header);

// The one layout the listing is made from: an uncompressed, bottom-up bitmap, with the
// signature and a Windows info header, one plane of 1 bit per pixel, 8 pixels wide, 0 to
// kTallestSprite rows high, a colour table of at most two entries, and its rows starting at the
// pixel-data offset, past that table. The rows run to the end of the file or are followed by an
// even number of bytes, so that the scratch file's words still pair each pixel byte with its first
// padding byte. A bitmap `length` bytes long that is anything else is no sprite.
SpriteLayout sprite_layout(const BitmapHeader &header, platform::FileOffset length);

} // namespace bitloom
