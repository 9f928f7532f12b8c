#pragma once

#include "platform/platform.hpp"

namespace bitloom {

// Writes the whole bitmap to the scratch file with the order of its 2-byte words reversed,
// counted from the end: the last word first, the bytes inside each word kept in order. The
// top pixel row, stored last in the bitmap, thus comes first. With an odd length byte 0
// has no partner and is not copied. The bitmap, `length` bytes long as measured by the
// caller, is walked backwards a block at a time through `buffer`. False when the length is
// unknown (negative), the bitmap cannot be read to its end, or the scratch file cannot take a
// block; the copy stops there, and no unread byte is written.
bool write_word_reversed(platform::InputFile bitmap, platform::FileOffset length,
                         platform::OutputFile scratch, platform::Buffer buffer);

} // namespace bitloom
