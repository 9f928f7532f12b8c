#pragma once

#include <istream>
#include <ostream>

namespace bitloom {

// Writes the whole bitmap to the scratch stream with the order of its 2-byte words
// reversed, counted from the end: the last word first, the bytes inside each word kept in
// order. The top pixel row, stored last in the bitmap, thus comes first. With an odd
// length byte 0 has no partner and is not copied.
void write_word_reversed(std::istream &bitmap, std::ostream &scratch);

} // namespace bitloom
