#include "bitmap_fields.hpp"

namespace bitloom {

namespace {

constexpr unsigned kBitsPerByte = 8;
constexpr std::uint16_t kSignBit = 0x8000;
constexpr int kWordValues = 0x10000;

} // namespace

std::uint16_t word_from_bytes(char low, char high) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(low) |
                                      static_cast<unsigned char>(high) << kBitsPerByte);
}

std::optional<std::uint16_t> read_word(std::istream &stream) {
    char bytes[2];
    if (!stream.read(bytes, sizeof bytes)) {
        return std::nullopt;
    }
    return word_from_bytes(bytes[0], bytes[1]);
}

std::optional<std::uint16_t> read_word_at(std::istream &stream, std::streamoff offset) {
    // A read that ran into the end leaves failbit set, and seekg would keep failing.
    stream.clear();
    if (!stream.seekg(offset, std::ios::beg)) {
        return std::nullopt;
    }
    return read_word(stream);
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

std::streamoff stream_length(std::istream &stream) {
    stream.clear();
    stream.seekg(0, std::ios::end);
    const std::streamoff length = stream.tellg();
    return length < 0 ? 0 : length;
}

std::int16_t to_signed16(std::uint16_t word) {
    return static_cast<std::int16_t>(word < kSignBit ? word : word - kWordValues);
}

} // namespace bitloom
