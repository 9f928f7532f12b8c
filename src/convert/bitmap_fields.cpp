#include "bitmap_fields.hpp"

namespace bitloom {

namespace {

constexpr unsigned kBitsPerByte = 8;
constexpr std::uint16_t kSignBit = 0x8000;
constexpr std::int32_t kWordValues = 0x10000;

} // namespace

std::uint16_t word_from_bytes(unsigned char low, unsigned char high) {
    return static_cast<std::uint16_t>(low | high << kBitsPerByte);
}

bool read_at(platform::InputFile file, platform::FileOffset offset, unsigned char *bytes,
             std::size_t size) {
    return platform::seek_to(file, offset) && platform::read_bytes(file, bytes, size) == size;
}

Field read_word_at(platform::InputFile file, platform::FileOffset offset) {
    unsigned char bytes[kWordSize] = {};
    if (!read_at(file, offset, bytes, kWordSize)) {
        return {false, 0};
    }
    return {true, word_from_bytes(bytes[0], bytes[1])};
}

Field read_signature(platform::InputFile bitmap) {
    return read_word_at(bitmap, 0);
}

Field read_width(platform::InputFile bitmap) {
    return read_word_at(bitmap, kWidthOffset);
}

Field read_height(platform::InputFile bitmap) {
    return read_word_at(bitmap, kHeightOffset);
}

bool field_is(const Field &field, std::uint16_t value) {
    return field.present && field.value == value;
}

std::int16_t to_signed16(std::uint16_t word) {
    return static_cast<std::int16_t>(word < kSignBit ? std::int32_t{word}
                                                     : std::int32_t{word} - kWordValues);
}

} // namespace bitloom
