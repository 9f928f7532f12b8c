#include "scratch_file.hpp"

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

// The bitmap bytes from `start` to `end`, read in one go; the header is kept from the read
// that starts at byte 0. With an odd length that read holds byte 0 too, which has no word.
bool read_block(platform::InputFile bitmap, FileOffset start, FileOffset end,
                platform::Buffer buffer, ScratchCopy &copy) {
    const auto size = static_cast<std::size_t>(end - start);
    if (platform::read_at(bitmap, start, buffer.bytes, size) != size) {
        return false;
    }
    if (start == 0) {
        copy.header.length = size < kHeaderBytes ? size : kHeaderBytes;
        std::memcpy(copy.header.bytes, buffer.bytes, copy.header.length);
    }
    return true;
}

// Moves the words from `first` to `end` to the end of the scratch file, reading the block
// from `start`, at most one byte before `first`.
bool copy_block_reversed(platform::InputFile bitmap, platform::OutputFile scratch,
                         platform::Buffer buffer, FileOffset start, FileOffset first,
                         FileOffset end, ScratchCopy &copy) {
    if (!read_block(bitmap, start, end, buffer, copy)) {
        return false;
    }
    unsigned char *words = buffer.bytes + (first - start);
    const auto size = static_cast<std::size_t>(end - first);
    reverse_words(words, size);
    return platform::write_bytes(scratch, words, size) == size;
}

} // namespace

FileOffset scratch_length(FileOffset length) {
    return length < 0 ? 0 : length - length % static_cast<FileOffset>(kWordSize);
}

ScratchCopy write_word_reversed(platform::InputFile bitmap, FileOffset length,
                                platform::OutputFile scratch, platform::Buffer buffer) {
    ScratchCopy copy{false, {{}, 0}};
    if (length < 0) {
        return copy;
    }
    // The words are counted from the end, so with an odd length they start at byte 1. Every
    // block starts an even distance after that first word, so the pairing of bytes into
    // words is the same in every block. Blocks hold a word less than the buffer, so that the
    // last one can be read from byte 0; the short block, if any, is the first, at the end,
    // so that the last one holds the whole header.
    const FileOffset first_word = length - scratch_length(length);
    const auto span = static_cast<FileOffset>(buffer.size - kWordSize);
    const FileOffset words = length - first_word;
    FileOffset end = length;
    for (FileOffset size = words % span == 0 ? span : words % span; end > first_word; size = span) {
        const FileOffset first = end - size;
        const FileOffset start = first == first_word ? 0 : first;
        if (!copy_block_reversed(bitmap, scratch, buffer, start, first, end, copy)) {
            return copy;
        }
        end = first;
    }
    copy.complete = true;
    return copy;
}

} // namespace bitloom
