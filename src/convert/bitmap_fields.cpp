#include "bitmap_fields.hpp"

namespace bitloom {

std::uint16_t word_from_bytes(char low, char high) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(low) |
                                      static_cast<unsigned char>(high) << 8);
}

std::optional<std::uint16_t> read_word(std::istream &in) {
    char bytes[2];
    if (!in.read(bytes, sizeof bytes)) {
        return std::nullopt;
    }
    return word_from_bytes(bytes[0], bytes[1]);
}

std::optional<std::uint16_t> read_word_at(std::istream &in, std::streamoff offset) {
    // A read that ran into the end leaves failbit set, and seekg would keep failing.
    in.clear();
    if (!in.seekg(offset, std::ios::beg)) {
        return std::nullopt;
    }
    return read_word(in);
}

std::optional<std::uint16_t> read_signature(std::istream &bitmap) {
    return read_word(bitmap);
}

std::optional<std::uint16_t> read_width(std::istream &bitmap) {
    return read_word_at(bitmap, kWidthOffset);
}

std::optional<std::uint16_t> read_height(std::istream &bitmap) {
    return read_word_at(bitmap, kHeightOffset);
}

std::streamoff stream_length(std::istream &in) {
    in.clear();
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    return length < 0 ? 0 : length;
}

std::int16_t to_signed16(std::uint16_t word) {
    return static_cast<std::int16_t>(word < 0x8000 ? word : word - 0x10000);
}

} // namespace bitloom
