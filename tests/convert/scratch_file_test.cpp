#include "convert/scratch_file.hpp"
#include "support/bitmap_builder.hpp"
#include "support/memory_platform.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace bitloom {
namespace {

using test::memory_system;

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

class WordReversal : public testing::Test {
  protected:
    void SetUp() override { test::reset_memory_system(); }
};

struct Copy {
    bool copied;
    std::string scratch;
    std::string header;
};

Copy copy_reversed(const std::string &bytes, platform::Buffer buffer = test::test_buffer()) {
    const platform::InputFile bitmap = test::open_with("in.bmp", bytes);
    const platform::OutputFile scratch = platform::create_for_writing("sprite.tmp");
    const ScratchCopy copy =
        write_word_reversed(bitmap, platform::file_length(bitmap), scratch, buffer);
    return {copy.complete, memory_system().files["sprite.tmp"],
            std::string(reinterpret_cast<const char *>(copy.header.bytes), copy.header.length)};
}

std::string reversed(const std::string &bytes, platform::Buffer buffer = test::test_buffer()) {
    const Copy copy = copy_reversed(bytes, buffer);
    EXPECT_TRUE(copy.copied);
    return copy.scratch;
}

TEST_F(WordReversal, MatchesThePlainReversalForEveryLength) {
    for (const std::size_t length : {0U, 1U, 2U, 3U, 4U, 5U, 94U, 95U, 1000U, 1001U}) {
        const std::string bytes = numbered_bytes(length);
        EXPECT_EQ(reversed(bytes), test::reference_reversal(bytes)) << "length " << length;
    }
}

// The header the layout is judged by is the one the copy read, byte 0 of an odd length too,
// with the tallest sprite (65,594 bytes) and more spread over two blocks or more.
TEST_F(WordReversal, KeepsTheHeaderItReadFromTheStart) {
    for (const std::size_t length : {2U, 3U, 49U, 50U, 51U, 94U, 95U, 65594U, 65595U, 200001U}) {
        const std::string bytes = numbered_bytes(length);
        const Copy copy = copy_reversed(bytes);
        EXPECT_TRUE(copy.copied) << "length " << length;
        EXPECT_EQ(copy.header, bytes.substr(0, kHeaderBytes)) << "length " << length;
        EXPECT_EQ(copy.scratch, test::reference_reversal(bytes)) << "length " << length;
    }
}

TEST_F(WordReversal, KeepsWordsWholeAcrossBlockEdges) {
    // A small block puts many edges into short inputs; the real block size gets the same
    // lengths around its own edges.
    for (std::size_t block : {std::size_t{4}, std::size_t{16}, platform::kBlockSize}) {
        const platform::Buffer buffer = test::test_buffer(block);
        for (std::size_t length : {block - 2, block - 1, block, block + 1, block + 2, 2 * block - 1,
                                   2 * block, 2 * block + 1, 3 * block + 3}) {
            const std::string bytes = numbered_bytes(length);
            EXPECT_EQ(reversed(bytes, buffer), test::reference_reversal(bytes))
                << "block " << block << ", length " << length;
        }
    }
}

TEST_F(WordReversal, PutsTheLastWordFirstAndTheSignatureLast) {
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

TEST_F(WordReversal, LeavesByteZeroOutOfAnOddLength) {
    const std::string bytes = numbered_bytes(95);
    const std::string scratch = reversed(bytes);
    ASSERT_EQ(scratch.size(), 94U);
    EXPECT_EQ(scratch.substr(92), bytes.substr(1, 2));
}

TEST_F(WordReversal, StopsAndFailsWhenABlockCannotBeMoved) {
    const std::string bytes = numbered_bytes(1000);
    const platform::Buffer buffer = test::test_buffer(256);
    struct Case {
        const char *fault;
        void (*apply)(test::MemorySystem &);
        std::string scratch;
    } cases[] = {
        {"bitmap unreadable",
         [](test::MemorySystem &system) { system.unreadable.insert("in.bmp"); }, ""},
        {"bitmap without a length",
         [](test::MemorySystem &system) { system.unmeasurable.insert("in.bmp"); }, ""},
        // The first block goes in whole; the second only partly, and nothing after it.
        {"disk full in the second block",
         [](test::MemorySystem &system) { system.free_space = 300; },
         test::reference_reversal(bytes).substr(0, 300)},
    };
    for (const Case &test_case : cases) {
        test::reset_memory_system();
        test_case.apply(memory_system());
        const Copy copy = copy_reversed(bytes, buffer);
        EXPECT_EQ(copy.scratch, test_case.scratch) << test_case.fault;
        EXPECT_FALSE(copy.copied) << test_case.fault;
    }
}

} // namespace
} // namespace bitloom
