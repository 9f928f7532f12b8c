#include "scratch_file.hpp"

#include "bitmap_fields.hpp"

#include <cstdint>
#include <cstring>

namespace bitloom {

namespace {

using platform::FileOffset;

// Reverses the order of the first `size` bytes' words in place; the two bytes of each word
// keep their order. Each word moves as one 16-bit load and store, which lets the compiler
// reverse many words per instruction.
void reverse_words(unsigned char *block, std::size_t size) {
    const std::size_t words = size / kWordSize;
    for (std::size_t word = 0; word < words / 2; ++word) {
        unsigned char *low = block + kWordSize * word;
        unsigned char *high = block + kWordSize * (words - 1 - word);
        std::uint16_t low_word = 0;
        std::uint16_t high_word = 0;
        std::memcpy(&low_word, low, kWordSize);
        std::memcpy(&high_word, high, kWordSize);
        std::memcpy(low, &high_word, kWordSize);
        std::memcpy(high, &low_word, kWordSize);
    }
}

// Moves one block, ending at `end`, from the bitmap to the end of the scratch file.
bool copy_block_reversed(platform::InputFile bitmap, platform::OutputFile scratch,
                         platform::Buffer buffer, FileOffset start, FileOffset end) {
    const auto size = static_cast<std::size_t>(end - start);
    if (!read_at(bitmap, start, buffer.bytes, size)) {
        return false;
    }
    reverse_words(buffer.bytes, size);
    return platform::write_bytes(scratch, buffer.bytes, size) == size;
}

} // namespace

bool write_word_reversed(platform::InputFile bitmap, FileOffset length,
                         platform::OutputFile scratch, platform::Buffer buffer) {
    if (length < 0) {
        return false;
    }
    // The words are counted from the end, so with an odd length they start at byte 1. Every
    // block starts an even distance after that first word, so the pairing of bytes into
    // words is the same in every block.
    const FileOffset first_word = length % static_cast<FileOffset>(kWordSize);
    const auto block_length = static_cast<FileOffset>(buffer.size);
    for (FileOffset end = length; end > first_word;) {
        const FileOffset start = end - first_word > block_length ? end - block_length : first_word;
        if (!copy_block_reversed(bitmap, scratch, buffer, start, end)) {
            return false;
        }
        end = start;
    }
    return true;
}

} // namespace bitloom
