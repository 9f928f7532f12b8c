#include "scratch_file.hpp"

#include "bitmap_fields.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace bitloom {

namespace {

constexpr std::streamoff kWordSize = 2;

// Reverses the order of the words in place; each word moves as a whole, so its two bytes
// keep their order whatever the machine's byte order.
void reverse_words(std::vector<std::uint16_t> &words, std::size_t count) {
    std::reverse(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(count));
}

} // namespace

void write_word_reversed(std::istream &bitmap, std::ostream &scratch) {
    const std::streamoff length = stream_length(bitmap);
    // The words are counted from the end, so with an odd length they start at byte 1.
    const std::streamoff first_word = length % kWordSize;
    std::vector<std::uint16_t> block(kBlockSize / sizeof(std::uint16_t));

    // Walk backwards: every block starts an even distance after the first word, so the
    // pairing of bytes into words is the same in every block.
    for (std::streamoff end = length; end > first_word;) {
        const std::streamoff start =
            std::max(first_word, end - static_cast<std::streamoff>(kBlockSize));
        const auto size = static_cast<std::streamsize>(end - start);
        char *bytes = reinterpret_cast<char *>(block.data());
        if (!bitmap.seekg(start, std::ios::beg) || !bitmap.read(bytes, size)) {
            // Words that could not be read must not be written as if they had been.
            scratch.setstate(std::ios::failbit);
            return;
        }
        reverse_words(block, static_cast<std::size_t>(size / kWordSize));
        scratch.write(bytes, size);
        end = start;
    }
}

} // namespace bitloom
