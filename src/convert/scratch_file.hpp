#pragma once

#include <cstddef>
#include <istream>
#include <ostream>

namespace bitloom {

// Files are read and written in blocks of this size, never a word at a time and never
// whole. It is even, so a block always holds whole words, and a multiple of 4, so that no
// row word of the scratch file straddles two blocks.
inline constexpr std::size_t kBlockSize = std::size_t{64} * 1024;

// Writes the whole bitmap to the scratch stream with the order of its 2-byte words
// reversed, counted from the end: the last word first, the bytes inside each word kept in
// order. The top pixel row, stored last in the bitmap, thus comes first. With an odd
// length byte 0 has no partner and is not copied. When the bitmap cannot be read to the
// end, the copy stops and the scratch stream is marked failed.
void write_word_reversed(std::istream &bitmap, std::ostream &scratch);

} // namespace bitloom
