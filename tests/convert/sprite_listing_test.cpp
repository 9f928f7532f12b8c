#include "convert/sprite_listing.hpp"
#include "support/bitmap_builder.hpp"
#include "support/memory_platform.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

namespace bitloom {
namespace {

using test::memory_system;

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
        {0x7F00, "\t.db %111111111111111\r\n"},
        {0x8000, "\t.db %1000000111111111\r\n"},
        // 0xFF0F inverts to 0xFFF0, which is negative and is corrected to 0x00F0.
        {0xFF0F, "\t.db %11110000\r\n"},
        {0xFFFF, "\t.db %00000000\r\n"},
    };
    for (const Case &c : cases) {
        const ListingLine line = listing_line(c.row_word);
        EXPECT_EQ(std::string(line.text, line.length), c.line) << "row word " << c.row_word;
    }
}

// The height field (its low 16 bits decide), the row limit and the number of lines. The
// README shows the same examples.
struct HeightCase {
    std::int32_t height;
    std::int32_t limit;
    std::size_t lines;
};

const HeightCase kHeights[] = {
    {8, 16, 8},
    {16383, 32766, 16383},
    {16384, -32768, 0},
    {32768, 0, 0},
    {32769, 2, 1},
    {40000, 14464, 7232},
    {65535, -2, 0},
    {70000, 8928, 4464},
    {-8, -16, 0},
    {-16384, -32768, 0},
    {-16385, 32766, 16383},
    {-20000, 25536, 12768},
    {0, 0, 0},
    {1, 2, 1},
    {32767, -2, 0},
    {-32768, 0, 0},
};

std::uint16_t low_half(std::int32_t height) {
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(height) & 0xFFFFU);
}

// Lines as the listing writer makes them, from a scratch file long enough for any height.
std::size_t lines_written(std::int32_t height) {
    test::reset_memory_system();
    const platform::InputFile in = test::open_with("sprite.tmp", std::string(65536, '\0'));
    const platform::OutputFile out = platform::create_for_writing("sprite.txt");
    EXPECT_EQ(write_listing(in, out, {low_half(height), 65536}, test::test_buffer()),
              ListingResult::complete);
    return memory_system().files["sprite.txt"].size() / std::strlen("\t.db %11111111\r\n");
}

TEST(RowLimit, DoublesTheHeightIn16Bits) {
    for (const HeightCase &c : kHeights) {
        EXPECT_EQ(doubled_height(low_half(c.height)), c.limit) << "height " << c.height;
        EXPECT_EQ(lines_written(c.height), c.lines) << "height " << c.height;
    }
}

// The README's table of heights, row by row: height, limit, lines.
std::vector<HeightCase> readme_heights() {
    std::ifstream readme(BITLOOM_README);
    std::vector<HeightCase> rows;
    bool in_table = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.rfind("| height | L | lines |", 0) == 0) {
            in_table = true;
        } else if (in_table && line.rfind("| ", 0) == 0) {
            std::istringstream cells(line);
            HeightCase row{};
            char bar = 0;
            cells >> bar >> row.height >> bar >> row.limit >> bar >> row.lines;
            rows.push_back(row);
        } else if (in_table && line.rfind("|---", 0) != 0) {
            break;
        }
    }
    return rows;
}

TEST(RowLimit, TheReadmeTableHoldsForTheCode) {
    const std::vector<HeightCase> rows = readme_heights();
    ASSERT_FALSE(rows.empty()) << "no table of heights in " << BITLOOM_README;
    for (const HeightCase &row : rows) {
        EXPECT_EQ(doubled_height(low_half(row.height)), row.limit) << "height " << row.height;
        EXPECT_EQ(lines_written(row.height), row.lines) << "height " << row.height;
        const auto listed =
            std::find_if(std::begin(kHeights), std::end(kHeights),
                         [&](const HeightCase &c) { return c.height == row.height; });
        EXPECT_NE(listed, std::end(kHeights)) << "height " << row.height << " is not in kHeights";
    }
}

TEST(RowsFit, NeedsFourBytesPerLine) {
    for (const HeightCase &c : kHeights) {
        const std::int32_t lines = line_count(low_half(c.height));
        EXPECT_EQ(lines, static_cast<std::int32_t>(c.lines)) << "height " << c.height;
        EXPECT_TRUE(rows_fit(4 * lines, lines)) << "height " << c.height;
        if (lines > 0) {
            EXPECT_FALSE(rows_fit(4 * lines - 1, lines)) << "height " << c.height;
        }
    }
}

struct Listing {
    ListingResult result;
    std::string text;
};

class WriteListing : public testing::Test {
  protected:
    void SetUp() override { test::reset_memory_system(); }
};

// The pixel data is taken to be the whole scratch file unless a test bounds it.
Listing listing_of(const std::string &scratch, std::uint16_t height,
                   platform::Buffer buffer = test::test_buffer(),
                   platform::FileOffset pixel_bytes = -1) {
    const platform::InputFile in = test::open_with("sprite.tmp", scratch);
    const platform::OutputFile out = platform::create_for_writing("sprite.txt");
    const platform::FileOffset room =
        pixel_bytes < 0 ? static_cast<platform::FileOffset>(scratch.size()) : pixel_bytes;
    const ListingResult result = write_listing(in, out, {height, room}, buffer);
    return {result, memory_system().files["sprite.txt"]};
}

TEST_F(WriteListing, WritesTheRowsTopFirst) {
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

TEST_F(WriteListing, WritesEveryRowOfTheTallestSpriteWhateverTheBlockSize) {
    std::vector<test::StoredRow> rows(16383, {0x3C});
    rows.front().pixels = 0x01;
    rows[4095].pixels = 0x02; // the last row of the first 16 KiB block
    rows[4096].pixels = 0x04; // the first row of the second
    rows.back().pixels = 0x80;
    const std::string scratch = test::reference_reversal(test::sprite_bitmap(rows));
    for (std::size_t block : {std::size_t{4}, std::size_t{16} * 1024, platform::kBlockSize}) {
        const Listing listing = listing_of(scratch, 16383, test::test_buffer(block));
        ASSERT_EQ(listing.result, ListingResult::complete) << "block " << block;
        ASSERT_EQ(listing.text.size(), 16383U * 16) << "block " << block;
        EXPECT_EQ(listing.text.substr(0, 16), "\t.db %11111110\r\n") << "block " << block;
        EXPECT_EQ(listing.text.substr(16, 16), "\t.db %11000011\r\n") << "block " << block;
        EXPECT_EQ(listing.text.substr(4095 * 16, 32), "\t.db %11111101\r\n\t.db %11111011\r\n")
            << "block " << block;
        EXPECT_EQ(listing.text.substr(listing.text.size() - 16), "\t.db %01111111\r\n")
            << "block " << block;
    }
}

TEST_F(WriteListing, WritesNothingForHeightsWithoutRows) {
    const std::string scratch = test::reference_reversal(test::sprite_bitmap({{0x3C}}));
    for (int height : {0, -8, 16384}) {
        const Listing listing = listing_of(scratch, static_cast<std::uint16_t>(height));
        EXPECT_EQ(listing.result, ListingResult::complete) << "height " << height;
        EXPECT_EQ(listing.text, "") << "height " << height;
    }
}

// Rows must lie inside the scratch file and inside the pixel data, whichever is shorter.
TEST_F(WriteListing, WritesNothingWhenRowsAreMissing) {
    struct Case {
        std::size_t scratch;
        platform::FileOffset pixel_bytes;
        ListingResult result;
    } cases[] = {
        {31, 64, ListingResult::rows_missing}, {32, 64, ListingResult::complete},
        {64, 31, ListingResult::rows_missing}, {64, 32, ListingResult::complete},
        {64, 0, ListingResult::rows_missing},
    };
    for (const Case &c : cases) {
        test::reset_memory_system();
        const Listing listing =
            listing_of(std::string(c.scratch, '\0'), 8, test::test_buffer(), c.pixel_bytes);
        EXPECT_EQ(listing.result, c.result) << c.scratch << " bytes, " << c.pixel_bytes;
        if (c.result == ListingResult::rows_missing) {
            EXPECT_EQ(listing.text, "");
        }
    }
}

TEST_F(WriteListing, ReportsEachFailureAsItsOwn) {
    const std::string scratch(32, '\0');
    struct Case {
        const char *fault;
        void (*apply)(test::MemorySystem &);
        ListingResult result;
    } cases[] = {
        {"scratch unreadable", [](test::MemorySystem &s) { s.unreadable.insert("sprite.tmp"); },
         ListingResult::scratch_unreadable},
        {"scratch without a length",
         [](test::MemorySystem &s) { s.unmeasurable.insert("sprite.tmp"); },
         ListingResult::scratch_unreadable},
        {"listing cannot be created",
         [](test::MemorySystem &s) { s.uncreatable.insert("sprite.txt"); },
         ListingResult::write_failed},
        {"disk full in the third line", [](test::MemorySystem &s) { s.free_space = 40; },
         ListingResult::write_failed},
    };
    for (const Case &c : cases) {
        test::reset_memory_system();
        c.apply(memory_system());
        EXPECT_EQ(listing_of(scratch, 8).result, c.result) << c.fault;
    }
}

TEST_F(WriteListing, ChecksTheRowsBeforeTheListing) {
    memory_system().uncreatable.insert("sprite.txt");
    EXPECT_EQ(listing_of(std::string(31, '\0'), 8).result, ListingResult::rows_missing);
}

} // namespace
} // namespace bitloom
