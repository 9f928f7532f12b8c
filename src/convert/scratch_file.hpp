#pragma once

#include "convert/bitmap_fields.hpp"
#include "platform/platform.hpp"

namespace bitloom {

// What a copy into the scratch file did: whether it is whole, and the start of the bitmap as
// the copy itself read it, so that the layout judged afterwards is that of the bytes copied
// even when the file is rewritten in place while the run goes on.
struct ScratchCopy {
    bool complete;
    BitmapHeader header;
};

// The length of the scratch copy of a bitmap `length` bytes long: its whole words.
platform::FileOffset scratch_length(platform::FileOffset length);

// Writes the whole bitmap to the scratch file with the order of its 2-byte words reversed,
// counted from the end: the last word first, the bytes inside each word kept in order. The
// top pixel row, stored last in the bitmap, thus comes first. With an odd length byte 0
// has no partner and is not copied, though it is read, as part of the header. The bitmap,
// `length` bytes long as measured by the caller, is walked backwards a block at a time
// through `buffer`, the block that holds the header last and whole. Not complete when the
// length is unknown (negative), the bitmap cannot be read to its end, or the scratch file
// cannot take a block; the copy stops there, and no unread byte is written.
ScratchCopy write_word_reversed(platform::InputFile bitmap, platform::FileOffset length,
                                platform::OutputFile scratch, platform::Buffer buffer);

} // namespace bitloom
