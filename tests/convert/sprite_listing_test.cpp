#include "convert/sprite_listing.hpp"
#include "support/bitmap_builder.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace bitloom {
namespace {

TEST(ListingLine, WritesTheInvertedPixelsAsBinary) {
    struct Case {
        std::uint16_t row_word; // pixel byte low, first padding byte high
        const char *line;
    } cases[] = {
        {0x003C, "\t.db %11000011\r\n"},
        {0x00FF, "\t.db %00000000\r\n"},
        {0x0000, "\t.db %11111111\r\n"},
        {0x00FE, "\t.db %00000001\r\n"},
        // A non-zero padding byte lengthens the line; it is never cut to eight digits.
        {0x0100, "\t.db %111111111\r\n"},
        {0x8000, "\t.db %1000000111111111\r\n"},
        // 0xFF0F inverts to 0xFFF0, which is negative and is corrected to 0x00F0.
        {0xFF0F, "\t.db %11110000\r\n"},
        {0xFFFF, "\t.db %00000000\r\n"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(listing_line(c.row_word), c.line) << "row word " << c.row_word;
    }
}

TEST(RowLimit, DoublesTheHeightIn16Bits) {
    struct Case {
        std::int32_t height;
        std::int32_t limit;
    } cases[] = {
        {0, 0},      {1, 2},    {8, 16},          {16383, 32766},  {16384, -32768},
        {32767, -2}, {-8, -16}, {-16384, -32768}, {-16385, 32766}, {-32768, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(row_limit(static_cast<std::uint16_t>(c.height)), c.limit)
            << "height " << c.height;
    }
}

TEST(RowsFit, NeedsFourBytesPerRow) {
    EXPECT_TRUE(rows_fit(0, 0));
    EXPECT_TRUE(rows_fit(0, -32768));
    EXPECT_TRUE(rows_fit(32, 16));
    EXPECT_FALSE(rows_fit(31, 16));
    EXPECT_FALSE(rows_fit(65532 - 2, 32766));
    EXPECT_TRUE(rows_fit(65532, 32766));
}

struct Listing {
    ListingResult result;
    std::string text;
};

Listing listing_of(const std::string &scratch, std::uint16_t height) {
    std::istringstream in(scratch);
    std::ostringstream out;
    const ListingResult result = write_listing(in, out, height);
    return {result, out.str()};
}

TEST(WriteListing, WritesTheRowsTopFirst) {
    std::vector<test::StoredRow> rows;
    for (int i = 0; i < 8; ++i) {
        rows.push_back({static_cast<std::uint8_t>(1U << i)});
    }
    const std::string scratch = test::reference_reversal(test::sprite_bitmap(rows));
    const Listing listing = listing_of(scratch, 8);
    ASSERT_EQ(listing.result, ListingResult::complete);
    ASSERT_EQ(listing.text.size(), 128U);
    EXPECT_EQ(listing.text.substr(0, 16), "\t.db %11111110\r\n");
    EXPECT_EQ(listing.text.substr(112), "\t.db %01111111\r\n");
}

TEST(WriteListing, WritesEveryRowOfTheTallestSprite) {
    std::vector<test::StoredRow> rows(16383, {0x3C});
    rows.front().pixels = 0x01;
    rows.back().pixels = 0x80;
    const std::string scratch = test::reference_reversal(test::sprite_bitmap(rows));
    const Listing listing = listing_of(scratch, 16383);
    ASSERT_EQ(listing.result, ListingResult::complete);
    ASSERT_EQ(listing.text.size(), 16383U * 16);
    EXPECT_EQ(listing.text.substr(0, 16), "\t.db %11111110\r\n");
    EXPECT_EQ(listing.text.substr(16, 16), "\t.db %11000011\r\n");
    EXPECT_EQ(listing.text.substr(listing.text.size() - 16), "\t.db %01111111\r\n");
}

TEST(WriteListing, WritesNothingForHeightsWithoutRows) {
    const std::string scratch = test::reference_reversal(test::sprite_bitmap({{0x3C}}));
    for (int height : {0, -8, 16384}) {
        const Listing listing = listing_of(scratch, static_cast<std::uint16_t>(height));
        EXPECT_EQ(listing.result, ListingResult::complete) << "height " << height;
        EXPECT_EQ(listing.text, "") << "height " << height;
    }
}

TEST(WriteListing, WritesNothingWhenRowsAreMissing) {
    const std::string scratch(31, '\0');
    const Listing listing = listing_of(scratch, 8);
    EXPECT_EQ(listing.result, ListingResult::rows_missing);
    EXPECT_EQ(listing.text, "");
    EXPECT_EQ(listing_of(scratch + '\0', 8).result, ListingResult::complete);
}

TEST(WriteListing, ReportsAListingThatCannotBeWritten) {
    std::istringstream scratch(std::string(32, '\0'));
    std::ostringstream listing;
    listing.setstate(std::ios::badbit);
    EXPECT_EQ(write_listing(scratch, listing, 8), ListingResult::write_failed);
}

} // namespace
} // namespace bitloom
