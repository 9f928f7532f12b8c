#include "scratch_file.hpp"

#include "bitmap_fields.hpp"

namespace bitloom {

void write_word_reversed(std::istream &bitmap, std::ostream &scratch) {
    const std::streamoff length = stream_length(bitmap);
    for (std::streamoff position = length - 2; position >= 0; position -= 2) {
        char word[2];
        bitmap.seekg(position, std::ios::beg);
        bitmap.read(word, sizeof word);
        scratch.write(word, sizeof word);
    }
}

} // namespace bitloom
