#include "convert/bitmap_fields.hpp"
#include "support/bitmap_builder.hpp"
#include "support/memory_platform.hpp"

#include <gtest/gtest.h>

namespace bitloom {
namespace {

class BitmapFields : public testing::Test {
  protected:
    void SetUp() override { test::reset_memory_system(); }
};

TEST_F(BitmapFields, WordIsLittleEndianAndNeedsBothBytes) {
    struct Case {
        std::string bytes;
        bool present;
        std::uint16_t value;
    } cases[] = {
        {"BM", true, kBitmapSignature},
        {"MB", true, 0x424D},
        {std::string("\x34\x12\x99", 3), true, 0x1234},
        {std::string("\xFF\x80", 2), true, 0x80FF},
        {"B", false, 0},
        {"", false, 0},
    };
    for (const Case &c : cases) {
        const Field field = read_signature(test::open_with("in.bmp", c.bytes));
        EXPECT_EQ(field.present, c.present) << "bytes of length " << c.bytes.size();
        if (c.present) {
            EXPECT_EQ(field.value, c.value) << "bytes of length " << c.bytes.size();
        }
    }
}

TEST_F(BitmapFields, HeaderFieldsAreTheLowHalvesAtTheirOffsets) {
    // A width of 0x10008 keeps 8 in its low half and so passes as a sprite width.
    const platform::InputFile bitmap =
        test::open_with("in.bmp", test::sprite_bitmap({{0x3C}}, 0x10008, -8));
    EXPECT_TRUE(field_is(read_signature(bitmap), kBitmapSignature));
    EXPECT_TRUE(field_is(read_width(bitmap), kSpriteWidth));
    const Field height = read_height(bitmap);
    EXPECT_TRUE(field_is(height, 0xFFF8));
    EXPECT_EQ(to_signed16(height.value), -8);
    // Read again after the end has been reached: each read seeks for itself.
    EXPECT_FALSE(read_word_at(bitmap, 1000).present);
    EXPECT_TRUE(field_is(read_width(bitmap), kSpriteWidth));
}

TEST_F(BitmapFields, HeaderFieldsAreMissingFromShortFiles) {
    const std::string header = test::sprite_bitmap({});
    const platform::InputFile no_height = test::open_with("a.bmp", header.substr(0, 23));
    EXPECT_TRUE(field_is(read_width(no_height), kSpriteWidth));
    EXPECT_FALSE(read_height(no_height).present);
    EXPECT_FALSE(read_width(test::open_with("b.bmp", header.substr(0, 19))).present);
}

TEST_F(BitmapFields, DataOffsetIsAnUnsigned32BitField) {
    std::string header = test::sprite_bitmap({});
    EXPECT_TRUE(read_data_offset(test::open_with("a.bmp", header)).present);
    EXPECT_EQ(read_data_offset(test::open_with("a.bmp", header)).value, 62U);
    header.replace(10, 4, "\xF0\xFF\xFF\xFF");
    EXPECT_EQ(read_data_offset(test::open_with("b.bmp", header)).value, 0xFFFFFFF0U);
    EXPECT_FALSE(read_data_offset(test::open_with("c.bmp", header.substr(0, 13))).present);
}

// The bytes left for the rows, for offsets up to the largest one the field can hold.
TEST(PixelDataLength, IsWhatFollowsTheOffsetAndNeverNegative) {
    struct Case {
        platform::FileOffset length;
        std::uint32_t offset;
        platform::FileOffset pixel_bytes;
    } cases[] = {
        {94, 62, 32},        {94, 0, 94},         {94, 93, 1},         {94, 94, 0}, {94, 95, 0},
        {94, 0x7FFFFFFF, 0}, {94, 0x80000000, 0}, {94, 0xFFFFFFFF, 0}, {0, 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(pixel_data_length(c.length, c.offset), c.pixel_bytes)
            << c.length << " bytes, offset " << c.offset;
    }
}

TEST(ToSigned16, WrapsLikeTwosComplement) {
    EXPECT_EQ(to_signed16(0x0000), 0);
    EXPECT_EQ(to_signed16(0x7FFF), 32767);
    EXPECT_EQ(to_signed16(0x8000), -32768);
    EXPECT_EQ(to_signed16(0xFFFF), -1);
}

} // namespace
} // namespace bitloom
