#include "convert/scratch_file.hpp"
#include "support/bitmap_builder.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

namespace bitloom {
namespace {

// Pseudo-random bytes with no period a block size could hide, so that a misplaced word or
// a repeated block shows.
std::string numbered_bytes(std::size_t length) {
    std::string bytes(length, '\0');
    std::uint32_t state = 12345;
    for (char &byte : bytes) {
        state = state * 1103515245U + 12345U;
        byte = static_cast<char>(state >> 16);
    }
    return bytes;
}

std::string reversed(const std::string &bytes) {
    std::istringstream bitmap(bytes);
    std::ostringstream scratch;
    write_word_reversed(bitmap, scratch);
    return scratch.str();
}

TEST(WordReversal, MatchesThePlainReversalForEveryLength) {
    for (std::size_t length : {0, 1, 2, 3, 4, 5, 94, 95, 1000, 1001}) {
        const std::string bytes = numbered_bytes(length);
        EXPECT_EQ(reversed(bytes), test::reference_reversal(bytes)) << "length " << length;
    }
}

TEST(WordReversal, KeepsWordsWholeAcrossBlockEdges) {
    for (std::size_t length :
         {kBlockSize - 2, kBlockSize - 1, kBlockSize, kBlockSize + 1, kBlockSize + 2,
          2 * kBlockSize - 1, 2 * kBlockSize, 2 * kBlockSize + 1, 3 * kBlockSize + 3}) {
        const std::string bytes = numbered_bytes(length);
        EXPECT_EQ(reversed(bytes), test::reference_reversal(bytes)) << "length " << length;
    }
}

TEST(WordReversal, PutsTheLastWordFirstAndTheSignatureLast) {
    const std::string bitmap =
        test::sprite_bitmap(std::vector<test::StoredRow>(8, {0x3C, 1, 2, 3}));
    ASSERT_EQ(bitmap.size(), 94U);
    const std::string scratch = reversed(bitmap);
    ASSERT_EQ(scratch.size(), 94U);
    EXPECT_EQ(scratch.substr(0, 2), bitmap.substr(92, 2));
    EXPECT_EQ(scratch.substr(92), "BM");
    // Each stored row [pixels, 1, 2, 3] turns into [2, 3, pixels, 1].
    EXPECT_EQ(scratch.substr(0, 4), "\x02\x03\x3C\x01");
    EXPECT_EQ(reversed(scratch), bitmap);
}

TEST(WordReversal, LeavesByteZeroOutOfAnOddLength) {
    const std::string bytes = numbered_bytes(95);
    const std::string scratch = reversed(bytes);
    ASSERT_EQ(scratch.size(), 94U);
    EXPECT_EQ(scratch.substr(92), bytes.substr(1, 2));
}

// A file whose length can be taken but whose bytes cannot be read, as on a failing disk.
struct UnreadableFile : std::stringbuf {
    explicit UnreadableFile(const std::string &bytes) : std::stringbuf(bytes, std::ios::in) {}
    std::streamsize xsgetn(char *, std::streamsize) override { return 0; }
};

TEST(WordReversal, StopsAndFailsWhenTheBitmapCannotBeRead) {
    const std::string bytes = numbered_bytes(kBlockSize);
    UnreadableFile file(bytes);
    std::istream bitmap(&file);
    std::ostringstream scratch;
    write_word_reversed(bitmap, scratch);
    EXPECT_TRUE(scratch.fail());
    EXPECT_EQ(scratch.str(), "");
}

} // namespace
} // namespace bitloom
