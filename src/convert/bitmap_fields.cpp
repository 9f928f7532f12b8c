#include "bitmap_fields.hpp"

namespace bitloom {

namespace {

constexpr unsigned kWordBits = 16;

} // namespace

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

LongField read_data_offset(platform::InputFile bitmap) {
    unsigned char bytes[2 * kWordSize] = {};
    if (!read_at(bitmap, kDataOffsetOffset, bytes, sizeof bytes)) {
        return {false, 0};
    }
    const std::uint32_t high = word_from_bytes(bytes[2], bytes[3]);
    return {true, high << kWordBits | word_from_bytes(bytes[0], bytes[1])};
}

// The offset may be anything up to 0xFFFFFFFF and DOS positions are signed 32-bit, so the
// two are compared as 64-bit values and only a difference that cannot be negative is formed.
platform::FileOffset pixel_data_length(platform::FileOffset length, std::uint32_t data_offset) {
    if (length < 0 || std::uint64_t{data_offset} >= static_cast<std::uint64_t>(length)) {
        return 0;
    }
    return length - static_cast<platform::FileOffset>(data_offset);
}

bool field_is(const Field &field, std::uint16_t value) {
    return field.present && field.value == value;
}

} // namespace bitloom
