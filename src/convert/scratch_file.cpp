#include "scratch_file.hpp"

#include <cstdint>
#include <cstring>

namespace bitloom {

namespace {

using platform::FileOffset;

constexpr FileOffset kWordSize = 2;

constexpr std::size_t kWordBytes = 2;

// Reverses the order of the first `size` bytes' words in place; the two bytes of each word
// keep their order. Each word moves as one 16-bit load and store, which lets the compiler
// reverse many words per instruction.
void reverse_words(unsigned char *block, std::size_t size) {
    const std::size_t words = size / kWordBytes;
    for (std::size_t word = 0; word < words / 2; ++word) {
        unsigned char *low = block + kWordBytes * word;
        unsigned char *high = block + kWordBytes * (words - 1 - word);
        std::uint16_t low_word = 0;
        std::uint16_t high_word = 0;
        std::memcpy(&low_word, low, kWordBytes);
        std::memcpy(&high_word, high, kWordBytes);
        std::memcpy(low, &high_word, kWordBytes);
        std::memcpy(high, &low_word, kWordBytes);
    }
}

// Moves one block, ending at `end`, from the bitmap to the end of the scratch file.
bool copy_block_reversed(platform::InputFile bitmap, platform::OutputFile scratch,
                         platform::Buffer buffer, FileOffset start, FileOffset end) {
    const auto size = static_cast<std::size_t>(end - start);
    if (!platform::seek_to(bitmap, start) ||
        platform::read_bytes(bitmap, buffer.bytes, size) != size) {
        return false;
    }
    reverse_words(buffer.bytes, size);
    return platform::write_bytes(scratch, buffer.bytes, size) == size;
}

} // namespace

bool write_word_reversed(platform::InputFile bitmap, platform::OutputFile scratch,
                         platform::Buffer buffer) {
    const FileOffset length = platform::file_length(bitmap);
    if (length < 0) {
        return false;
    }
    // The words are counted from the end, so with an odd length they start at byte 1. Every
    // block starts an even distance after that first word, so the pairing of bytes into
    // words is the same in every block.
    const FileOffset first_word = length % kWordSize;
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
