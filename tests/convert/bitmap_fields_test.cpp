#include "convert/bitmap_fields.hpp"
#include "support/bitmap_builder.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace bitloom {
namespace {

std::istringstream stream_of(const std::string &bytes) {
    return std::istringstream(bytes);
}

TEST(ReadWord, IsLittleEndianAndNeedsBothBytes) {
    struct Case {
        std::string bytes;
        std::optional<std::uint16_t> word;
    } cases[] = {
        {"BM", kBitmapSignature},
        {"MB", 0x424D},
        {std::string("\x34\x12\x99", 3), 0x1234},
        {std::string("\xFF\x80", 2), 0x80FF},
        {"B", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        auto in = stream_of(c.bytes);
        EXPECT_EQ(read_word(in), c.word) << "bytes of length " << c.bytes.size();
    }
}

TEST(HeaderFields, ReadLowHalvesAtTheirOffsets) {
    // A width of 0x10008 keeps 8 in its low half and so passes as a sprite width.
    auto in = stream_of(test::sprite_bitmap({{0x3C}}, 0x10008, -8));
    EXPECT_EQ(read_signature(in), kBitmapSignature);
    EXPECT_EQ(read_width(in), kSpriteWidth);
    EXPECT_EQ(read_height(in), 0xFFF8);
    EXPECT_EQ(to_signed16(*read_height(in)), -8);
}

TEST(HeaderFields, AreMissingFromShortFiles) {
    const std::string header = test::sprite_bitmap({});
    auto no_height = stream_of(header.substr(0, 23));
    EXPECT_EQ(read_width(no_height), kSpriteWidth);
    EXPECT_EQ(read_height(no_height), std::nullopt);
    auto no_width = stream_of(header.substr(0, 19));
    EXPECT_EQ(read_width(no_width), std::nullopt);
}

TEST(HeaderFields, CanBeReadAfterTheStreamRanIntoItsEnd) {
    auto in = stream_of(test::sprite_bitmap({{0x3C}}));
    in.seekg(0, std::ios::end);
    EXPECT_EQ(read_word(in), std::nullopt);
    EXPECT_EQ(read_width(in), kSpriteWidth);
}

TEST(ToSigned16, WrapsLikeTwosComplement) {
    EXPECT_EQ(to_signed16(0x0000), 0);
    EXPECT_EQ(to_signed16(0x7FFF), 32767);
    EXPECT_EQ(to_signed16(0x8000), -32768);
    EXPECT_EQ(to_signed16(0xFFFF), -1);
}

TEST(StreamLength, CountsEveryByte) {
    auto in = stream_of(std::string(95, 'x'));
    EXPECT_EQ(stream_length(in), 95);
}

} // namespace
} // namespace bitloom
