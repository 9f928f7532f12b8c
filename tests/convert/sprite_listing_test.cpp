#include "convert/sprite_listing.hpp"
#include "support/bitmap_builder.hpp"
#include "support/memory_platform.hpp"

#include <gtest/gtest.h>

#include <cstring>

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
    // One line for every case, as the listing writer makes a block's lines: a shorter line
    // after a longer one keeps nothing of it.
    ListingLine line = line_with_prefix();
    for (const Case &test_case : cases) {
        finish_line(line, test_case.row_word);
        EXPECT_EQ(std::string(line.text, line.length), test_case.line)
            << "row word " << test_case.row_word;
    }
}

TEST(ToSigned16, WrapsLikeTwosComplement) {
    EXPECT_EQ(to_signed16(0x0000), 0);
    EXPECT_EQ(to_signed16(0x7FFF), 32767);
    EXPECT_EQ(to_signed16(0x8000), -32768);
    EXPECT_EQ(to_signed16(0xFFFF), -1);
}

struct Listing {
    ListingResult result;
    std::string text;
};

class WriteListing : public testing::Test {
  protected:
    void SetUp() override { test::reset_memory_system(); }
};

// Both files are opened here and neither handle is checked, so write_listing itself has to report
// a file that did not open. The text is read back after a failure too, and is empty when
// sprite.txt was never made.
Listing listing_of(const std::string &scratch, SpriteRows rows,
                   platform::Buffer buffer = test::test_buffer()) {
    const platform::InputFile scratch_file = test::open_with("sprite.tmp", scratch);
    const platform::OutputFile listing_file = platform::create_for_writing("sprite.txt");
    const ListingResult result = write_listing(scratch_file, listing_file, rows, buffer);
    return {result, memory_system().files["sprite.txt"]};
}

TEST_F(WriteListing, WritesTheRowsTopFirst) {
    std::vector<test::StoredRow> rows;
    rows.reserve(8);
    for (int i = 0; i < 8; ++i) {
        // Each row has a single bit of its own, so a swapped or repeated row changes the text. Row
        // 0 is 0x01 and inverts to 11111110; row 7 is 0x80 and inverts to 01111111.
        rows.push_back({static_cast<std::uint8_t>(1U << i)});
    }
    const std::string scratch = test::reference_reversal(test::sprite_bitmap(rows));
    const Listing listing = listing_of(scratch, {8, 0});
    ASSERT_EQ(listing.result, ListingResult::complete);
    // Eight lines of 16 bytes make 128, and the last starts at 112. The assertion stops the test
    // before substr could throw on a shorter text.
    ASSERT_EQ(listing.text.size(), 128U);
    EXPECT_EQ(listing.text.substr(0, 16), "\t.db %11111110\r\n");
    EXPECT_EQ(listing.text.substr(112), "\t.db %01111111\r\n");
}

// The tallest sprite's listing, whole, and its lines that show each row in its place: the first
// two, the two either side of the end of the first 16 KiB block, and the last.
void expect_tallest_listing(const Listing &listing, std::size_t block) {
    ASSERT_EQ(listing.result, ListingResult::complete) << "block " << block;
    ASSERT_EQ(listing.text.size(), 16383U * 16) << "block " << block;
    EXPECT_EQ(listing.text.substr(0, 16), "\t.db %11111110\r\n") << "block " << block;
    EXPECT_EQ(listing.text.substr(16, 16), "\t.db %11000011\r\n") << "block " << block;
    EXPECT_EQ(listing.text.substr(std::size_t{4095} * 16, 32),
              "\t.db %11111101\r\n\t.db %11111011\r\n")
        << "block " << block;
    EXPECT_EQ(listing.text.substr(listing.text.size() - 16), "\t.db %01111111\r\n")
        << "block " << block;
}

TEST_F(WriteListing, WritesEveryRowOfTheTallestSpriteWhateverTheBlockSize) {
    // The filler 0x3C gives 11000011. The four rows changed below differ from it and from each
    // other, so a row that is lost or read twice at a block edge moves a marked line.
    std::vector<test::StoredRow> rows(16383, {0x3C});
    rows.front().pixels = 0x01;
    rows[4095].pixels = 0x02; // the last row of the first 16 KiB block
    rows[4096].pixels = 0x04; // the first row of the second
    rows.back().pixels = 0x80;
    const std::string scratch = test::reference_reversal(test::sprite_bitmap(rows));
    // A block of 4 bytes holds just one row, the smallest unit that makes a line; 16 KiB puts an
    // edge between the two marked middle rows.
    for (std::size_t block : {std::size_t{4}, std::size_t{16} * 1024, platform::kBlockSize}) {
        // A failed ASSERT inside the helper returns only from the helper; this wrapper ends the
        // loop as well.
        ASSERT_NO_FATAL_FAILURE(expect_tallest_listing(
            listing_of(scratch, {16383, 0}, test::test_buffer(block)), block));
    }
}

// Bytes after the rows come first in the scratch file and are skipped: the lines are those
// of the rows alone, whatever the block size, also when an odd length has moved every word.
TEST_F(WriteListing, SkipsWhatFollowedTheRows) {
    const std::vector<test::StoredRow> rows{{0x3C}, {0x81, 0x01}, {0x0F}};
    // The middle row is the word 0x0181, which inverts to 0x017E and takes nine digits. Lines of
    // unequal length show that the output position does not rest on 16 bytes a line.
    const std::string expected = "\t.db %11000011\r\n\t.db %101111110\r\n\t.db %11110000\r\n";
    const std::string sprite = test::sprite_bitmap(rows);
    // The extra byte at 62 moves the rows to offset 63 and makes the length odd, 75 instead of 74.
    // The reversal then leaves out byte 0 and pairs bytes from 1 on, so the rows still start on a
    // word.
    const std::string odd_offset =
        test::with_u32(sprite, test::kDataOffsetField, 63).insert(62, 1, '\xEE');
    // Tails of 2 and 6 bytes are not multiples of a 4-byte row, so the rows start off the block
    // grid as counted from the start of the scratch file.
    struct Case {
        std::string bitmap;
        platform::FileOffset bytes_after_rows;
    } cases[] = {
        {sprite, 0},     {sprite + "\xAA\xBB", 2},     {sprite + "\xAA\xBB\xCC\xDD\xEE\xFF", 6},
        {odd_offset, 0}, {odd_offset + "\xAA\xBB", 2},
    };
    for (const Case &test_case : cases) {
        for (std::size_t block : {std::size_t{4}, std::size_t{8}, platform::kBlockSize}) {
            test::reset_memory_system();
            const Listing listing =
                listing_of(test::reference_reversal(test_case.bitmap),
                           {3, test_case.bytes_after_rows}, test::test_buffer(block));
            EXPECT_EQ(listing.result, ListingResult::complete);
            EXPECT_EQ(listing.text, expected)
                << test_case.bytes_after_rows << " bytes after, length " << test_case.bitmap.size()
                << ", block " << block;
        }
    }
}

// The scratch file still holds 62 bytes of reversed headers and colour table. None of them may be
// taken for a row, and having no rows counts as complete, not as a failure.
TEST_F(WriteListing, WritesNothingForHeightZero) {
    const std::string scratch = test::reference_reversal(test::sprite_bitmap({}));
    const Listing listing = listing_of(scratch, {0, 0});
    EXPECT_EQ(listing.result, ListingResult::complete);
    EXPECT_EQ(listing.text, "");
}

// A scratch file that does not hold every row is not the copy that was written.
TEST_F(WriteListing, WritesNothingFromAShortScratchFile) {
    // The least length is the bytes after the rows plus 4 for each row: 32 for {8, 0} and 34 for
    // {8, 2}. Each limit is tried exactly and one byte short. Although 31 bytes hold seven whole
    // rows, not even those are written.
    struct Case {
        std::size_t scratch;
        SpriteRows rows;
        ListingResult result;
    } cases[] = {
        {31, {8, 0}, ListingResult::scratch_unreadable},
        {32, {8, 0}, ListingResult::complete},
        {33, {8, 2}, ListingResult::scratch_unreadable},
        {34, {8, 2}, ListingResult::complete},
    };
    for (const Case &test_case : cases) {
        test::reset_memory_system();
        const Listing listing = listing_of(std::string(test_case.scratch, '\0'), test_case.rows);
        EXPECT_EQ(listing.result, test_case.result) << test_case.scratch << " bytes";
        if (test_case.result != ListingResult::complete) {
            EXPECT_EQ(listing.text, "") << test_case.scratch << " bytes";
        }
    }
}

TEST_F(WriteListing, ReportsEachFailureAsItsOwn) {
    // Exactly eight rows, so without a fault the run would be complete and each result below comes
    // from its fault alone.
    const std::string scratch(32, '\0');
    struct Case {
        const char *fault;
        void (*apply)(test::MemorySystem &);
        ListingResult result;
    } cases[] = {
        {"scratch unreadable",
         [](test::MemorySystem &system) { system.unreadable.insert("sprite.tmp"); },
         ListingResult::scratch_unreadable},
        {"scratch without a length",
         [](test::MemorySystem &system) { system.unmeasurable.insert("sprite.tmp"); },
         ListingResult::scratch_unreadable},
        {"listing cannot be created",
         [](test::MemorySystem &system) { system.uncreatable.insert("sprite.txt"); },
         ListingResult::write_failed},
        {"disk full in the third line", [](test::MemorySystem &system) { system.free_space = 40; },
         ListingResult::write_failed},
    };
    for (const Case &test_case : cases) {
        test::reset_memory_system();
        // The fault goes in after the reset, which would otherwise clear it, and before listing_of
        // opens the files.
        test_case.apply(memory_system());
        EXPECT_EQ(listing_of(scratch, {8, 0}).result, test_case.result) << test_case.fault;
    }
}

// Two faults at once: the scratch file is one byte short of eight rows and the listing cannot be
// created. The result names the scratch file, which fixes the order of the two checks.
TEST_F(WriteListing, ChecksTheRowsBeforeTheListing) {
    memory_system().uncreatable.insert("sprite.txt");
    EXPECT_EQ(listing_of(std::string(31, '\0'), {8, 0}).result, ListingResult::scratch_unreadable);
}

} // namespace
} // namespace bitloom
