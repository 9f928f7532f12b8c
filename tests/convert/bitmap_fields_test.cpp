/*
 * Checks how a bitmap's leading bytes are read and judged: the signature, the header's length,
 * whether a read was whole, and the single sprite layout that is accepted. Bitmaps are built as
 * byte strings, opened through the in-memory platform and read into a BitmapHeader, which the
 * functions under test then receive. The layout is judged from that header and a file length
 * passed beside it, so a test can vary either one alone. The platform state is shared between
 * tests and is reset before a file is opened.
 */
#include "convert/bitmap_fields.hpp"
#include "support/bitmap_builder.hpp"
#include "support/memory_platform.hpp"

#include <gtest/gtest.h>

namespace bitloom {
namespace {

using test::kBitsPerPixelField;
using test::kColoursUsedField;
using test::kCompressionField;
using test::kDataOffsetField;
using test::kHeightField;
using test::kInfoSizeField;
using test::kPlanesField;
using test::kWidthField;
using test::with_u16;
using test::with_u32;

class BitmapFields : public testing::Test {
  protected:
    void SetUp() override { test::reset_memory_system(); }
};

// Stores the bytes under the name in.bmp and reads the header back through the platform, so short
// inputs take the same path as whole files. The in-memory system must have been reset by the
// calling test.
BitmapHeader header_of(const std::string &bytes) {
    return read_header(test::open_with("in.bmp", bytes));
}

TEST_F(BitmapFields, SignatureIsBmReadLittleEndian) {
    // The swapped pair "MB" catches a wrong byte order: 'B' is 0x42 and 'M' is 0x4D, so the
    // little-endian word is 0x4D42. One byte or none cannot hold the word and must give false.
    struct Case {
        std::string bytes;
        bool signature;
    } cases[] = {
        {"BM", true}, {"BMxyz", true}, {"MB", false}, {"B", false}, {"", false},
    };
    for (const Case &test_case : cases) {
        EXPECT_EQ(has_signature(header_of(test_case.bytes)), test_case.signature)
            << '"' << test_case.bytes << '"';
    }
}

TEST_F(BitmapFields, HeaderHoldsWhatTheFileHasOfItsFirstBytes) {
    const std::string sprite = test::sprite_bitmap({{0x3C}});
    const BitmapHeader whole = header_of(sprite);
    ASSERT_EQ(whole.length, kHeaderBytes);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(whole.bytes), kHeaderBytes),
              sprite.substr(0, kHeaderBytes));
    // A file shorter than the header is no error at this stage: the length simply tells how many
    // bytes were there, down to 0 for an empty file.
    EXPECT_EQ(header_of(sprite.substr(0, 23)).length, 23U);
    EXPECT_EQ(header_of("").length, 0U);
}

// A header read is whole when it got as many bytes as the file holds, up to the header's own
// size; fewer is a read that failed.
TEST(HeaderRead, IsWholeWhenItGotWhatTheFileHolds) {
    struct Case {
        std::size_t read;
        platform::FileOffset length;
        bool whole;
    } cases[] = {
        {kHeaderBytes, 62, true}, {kHeaderBytes, 50, true}, {23, 23, true},  {0, 0, true},
        {23, 62, false},          {0, 62, false},           {22, 23, false},
    };
    for (const Case &test_case : cases) {
        // The bytes stay zero because only the two lengths matter. A read of 23 from a 23-byte
        // file is whole, while 23 from 62 stopped early, and so did 22 from 23.
        const BitmapHeader header{{}, test_case.read};
        EXPECT_EQ(has_whole_header(header, test_case.length), test_case.whole)
            << test_case.read << " of " << test_case.length;
    }
}

// The defaults let a refused bitmap leave out its row values, which are compared only when
// is_sprite is true.
struct LayoutCase {
    const char *name;
    std::string bitmap;
    bool is_sprite;
    std::int32_t rows = 0;
    platform::FileOffset bytes_after_rows = 0;
};

// Must stay above the strings and the table built from it, since namespace-scope objects in one
// file are initialised in order. Two rows of 4 bytes after 62 bytes of headers and colour table
// make kSprite 70 bytes long.
const std::vector<test::StoredRow> kTwoRows{{0x3C}, {0x81}};
const std::string kSprite = test::sprite_bitmap(kTwoRows);
// One byte between the colour table and the rows, so that they start at an odd offset and
// the file has an odd length.
const std::string kOddOffsetSprite = with_u32(kSprite, kDataOffsetField, 63).insert(62, 1, '\0');

// Most refusals start from the accepted kSprite and change a field or the length. Height 3 needs
// 62 + 3 * 4 = 74 bytes where 70 exist. Width 0x10008 has 8 in its low half, so comparing 16 bits
// would let it through; height 40000 would likewise turn negative in a signed 16-bit value. An
// even number of bytes after the rows is accepted, an odd one is not: words are paired from the
// end of the file, so an odd count would split each row's pixel byte from its first padding byte.
const LayoutCase kLayouts[] = {
    {"Sprite", kSprite, true, 2},
    {"HeightZero", test::sprite_bitmap({}), true, 0},
    {"TallestSprite", test::sprite_bitmap(std::vector<test::StoredRow>(16383)), true, 16383},
    {"Version3Header", test::sprite_bitmap_with_info(kTwoRows, 56, 2), true, 2},
    {"Version4Header", test::sprite_bitmap_with_info(kTwoRows, 108, 2), true, 2},
    {"Version5Header", test::sprite_bitmap_with_info(kTwoRows, 124, 2), true, 2},
    {"OneColourTable", test::with_one_colour(kSprite), true, 2},
    {"ColoursUsedTwo", with_u32(kSprite, kColoursUsedField, 2), true, 2},
    {"ColoursUsedZeroMeansTwo", with_u32(kSprite, kColoursUsedField, 0), true, 2},
    {"DataOffsetPastAGap", with_u32(kSprite + std::string(4, '\0'), kDataOffsetField, 66), true, 2},
    {"RowsAtAnOddOffset", kOddOffsetSprite, true, 2},
    {"TwoBytesAfterTheRows", kSprite + std::string(2, '\xAA'), true, 2, 2},
    {"FourBytesAfterTheRows", kSprite + std::string(4, '\xAA'), true, 2, 4},
    {"ProfileAfterTheRows", kSprite + std::string(512, 'p'), true, 2, 512},
    // Anything else is refused.
    {"OneByteAfterTheRows", kSprite + '\xAA', false},
    {"ThreeBytesAfterTheRows", kSprite + "\xAA\xAA\xAA", false},
    {"HeaderCutShort", kSprite.substr(0, kHeaderBytes - 1), false},
    {"RowsCutByOneByte", kSprite.substr(0, kSprite.size() - 1), false},
    {"HeightBeyondTheRows", with_u32(kSprite, kHeightField, 3), false},
    {"Os2Header", with_u32(kSprite, kInfoSizeField, 12), false},
    {"InfoHeaderOfZeroBytes", with_u32(kSprite, kInfoSizeField, 0), false},
    {"InfoHeaderOf39Bytes", with_u32(kSprite, kInfoSizeField, 39), false},
    {"InfoHeaderLargerThanTheFile", with_u32(kSprite, kInfoSizeField, 0xFFFFFFFF), false},
    {"SixteenWide", with_u32(kSprite, kWidthField, 16), false},
    {"WidthWithHighHalf", with_u32(kSprite, kWidthField, 0x10008), false},
    {"TopDown", with_u32(kSprite, kHeightField, static_cast<std::uint32_t>(-2)), false},
    {"Height16384", with_u32(kSprite, kHeightField, 16384), false},
    {"Height40000", with_u32(kSprite, kHeightField, 40000), false},
    {"TwoPlanes", with_u16(kSprite, kPlanesField, 2), false},
    {"FourBitsPerPixel", with_u16(kSprite, kBitsPerPixelField, 4), false},
    {"RunLengthCompressed", with_u32(kSprite, kCompressionField, 1), false},
    {"BitFields", with_u32(kSprite, kCompressionField, 3), false},
    // Its data offset lies past a table of three entries: only the count refuses it.
    {"ThreeColoursUsed",
     with_u32(with_u32(kSprite, kColoursUsedField, 3), kDataOffsetField, 66).insert(62, 4, '\0'),
     false},
    {"AllColoursUsed", with_u32(kSprite, kColoursUsedField, 0xFFFFFFFF), false},
    {"DataOffsetZero", with_u32(kSprite, kDataOffsetField, 0), false},
    {"DataOffsetInsideTheColourTable", with_u32(kSprite, kDataOffsetField, 58), false},
    {"DataOffsetPastTheEnd", with_u32(kSprite, kDataOffsetField, 0xFFFFFFF0), false},
    {"DataOffsetPastTheEndWithHeightZero",
     with_u32(test::sprite_bitmap({}), kDataOffsetField, 0xFFFFFFF0), false},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LayoutCase; a failure then shows the name instead of the raw bytes of the struct.
void PrintTo(const LayoutCase &layout_case, std::ostream *out) {
    *out << layout_case.name;
}

class SpriteLayoutOf : public testing::TestWithParam<LayoutCase> {};

TEST_P(SpriteLayoutOf, IsTheOneLayoutOrNone) {
    const LayoutCase &layout_case = GetParam();
    test::reset_memory_system();
    // The length is that of the complete bitmap, not of the header read, because the rows and what
    // follows them are measured against it.
    const SpriteLayout layout =
        sprite_layout(header_of(layout_case.bitmap),
                      static_cast<platform::FileOffset>(layout_case.bitmap.size()));
    EXPECT_EQ(layout.is_sprite, layout_case.is_sprite);
    if (layout_case.is_sprite) {
        EXPECT_EQ(layout.rows.count, layout_case.rows);
        EXPECT_EQ(layout.rows.bytes_after_rows, layout_case.bytes_after_rows);
    }
}

INSTANTIATE_TEST_SUITE_P(Bitmaps, SpriteLayoutOf, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<LayoutCase> &row) {
                             // The name becomes part of the test's name, so each must be unique
                             // and hold only letters, digits and underscores.
                             return row.param.name;
                         });

TEST_F(BitmapFields, NoLayoutWithoutALength) {
    // The same header is accepted with its true length of 70, so the negative length alone causes
    // the refusal.
    EXPECT_FALSE(sprite_layout(header_of(kSprite), -1).is_sprite);
}

} // namespace
} // namespace bitloom
