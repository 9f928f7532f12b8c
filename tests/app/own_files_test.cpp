// Which files are the run's own, by the rules over what the in-memory system shows of each
// file: its key, its volume, its length and its bytes.
#include "app/own_files.hpp"
#include "support/memory_platform.hpp"

#include <gtest/gtest.h>

#include <string>

namespace bitloom {
namespace {

using test::MemorySystem;

// Longer than the rules compare at a time, so that a difference in the last byte is past the
// first chunk.
const std::string kBytes = std::string(5000, 'b') + "end";
const std::string kLastByteOther = std::string(5000, 'b') + "enD";
const std::string kFirstByteOther = "B" + std::string(4999, 'b') + "end";

struct Case {
    const char *name;
    const char *bitmap;        // the name the user gave, and the file opened
    std::string bitmap_bytes;  // and its bytes
    std::string listing_bytes; // sprite.txt's
    void (*shape)(MemorySystem &);
    bool own;
};

// Every file shows a key of its own: a copy, or a second spelling of a name on a
// case-insensitive file system that keys each spelling apart (exFAT through FUSE).
void none(MemorySystem & /*system*/) {}
// The bitmap shows sprite.txt's key on the same volume: a link or a second name.
void listing_key(MemorySystem &system) {
    system.keys["in.bmp"] = "sprite.txt";
}
// The bitmap lies on another volume, as a second mount of the run's folder shows it (sshfs,
// bindfs), with a key of its own or the listing's.
void other_volume(MemorySystem &system) {
    system.volumes["../m/in.bmp"] = 1;
}
void other_volume_listing_key(MemorySystem &system) {
    system.volumes["../m/in.bmp"] = 1;
    system.keys["../m/in.bmp"] = "sprite.txt";
}
void other_volume_unreadable_listing(MemorySystem &system) {
    system.volumes["../m/in.bmp"] = 1;
    system.unopenable.insert("sprite.txt");
}
void other_volume_by_the_listings_name(MemorySystem &system) {
    system.volumes["../m/sprite.txt"] = 1;
}
// The bitmap and sprite.txt show one key on two volumes that name no one volume, as wine shows
// the first files of two fresh tmpfs mounts: the same inode number, and serial 0 for both.
void one_key_on_unnamed_volumes(MemorySystem &system) {
    system.keys["../m/in.bmp"] = "sprite.txt";
    system.unnamed_volumes = {"../m/in.bmp", "sprite.txt"};
}
void unidentifiable_bitmap(MemorySystem &system) {
    system.unidentifiable.insert("in.bmp");
}

const Case kCases[] = {
    {"LinkOrSecondName", "in.bmp", kBytes, kBytes, listing_key, true},
    {"CopyOnOneVolume", "in.bmp", kBytes, kBytes, none, false},
    {"OtherSpellingWithTheSameBytes", "SPRITE.TXT", kBytes, kBytes, none, true},
    {"OtherSpellingWithATrailingDotAndSpace", "sub/Sprite.Txt. ", kBytes, kBytes, none, true},
    {"OtherSpellingWithOtherBytes", "SPRITE.TXT", kBytes, kLastByteOther, none, false},
    {"SpellingWithMoreLetters", "SPRITE.TXTS", kBytes, kBytes, none, false},
    {"OtherVolumeWithTheSameBytes", "../m/in.bmp", kBytes, kBytes, other_volume, true},
    {"OtherVolumeWithTheListingsKeyAndOtherBytes", "../m/in.bmp", kBytes, kLastByteOther,
     other_volume_listing_key, false},
    {"OtherVolumeWithOtherLength", "../m/in.bmp", kBytes, kBytes + "x", other_volume, false},
    {"OtherVolumeWithOtherBytes", "../m/in.bmp", kBytes, kFirstByteOther, other_volume, false},
    {"OtherVolumeDifferingPastTheFirstChunk", "../m/in.bmp", kBytes, kLastByteOther, other_volume,
     false},
    {"OneKeyOnUnnamedVolumesWithOtherBytes", "../m/in.bmp", kBytes, kFirstByteOther,
     one_key_on_unnamed_volumes, false},
    {"OneKeyOnUnnamedVolumesWithTheSameBytes", "../m/in.bmp", kBytes, kBytes,
     one_key_on_unnamed_volumes, true},
    {"OtherVolumeWithAListingThatCannotBeRead", "../m/in.bmp", kBytes, kBytes,
     other_volume_unreadable_listing, true},
    // A second view may show sprite.txt as it was, length and bytes: by its name there it is
    // refused, whatever it holds.
    {"OtherVolumeByTheListingsName", "../m/sprite.txt", kBytes, kLastByteOther + "x",
     other_volume_by_the_listings_name, true},
    {"NoKey", "in.bmp", kBytes, kBytes + "x", unidentifiable_bitmap, true},
};

class OwnFile : public testing::TestWithParam<Case> {};

TEST_P(OwnFile, IsToldByKeyOrByLengthAndBytes) {
    const Case &test_case = GetParam();
    test::reset_memory_system();
    MemorySystem &system = test::memory_system();
    system.files["sprite.txt"] = test_case.listing_bytes;
    test_case.shape(system);
    const platform::InputFile bitmap = test::open_with(test_case.bitmap, test_case.bitmap_bytes);
    ASSERT_TRUE(platform::is_open(bitmap));
    EXPECT_EQ(may_be_own_file(bitmap, test_case.bitmap), test_case.own);
}

INSTANTIATE_TEST_SUITE_P(Bitmaps, OwnFile, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &param) {
                             return param.param.name;
                         });

// The console's file is told as a bitmap is, with its bytes read again; by an own file's name
// on another volume it cannot be told at all, a second view showing the file as it was.
TEST(OwnFile, ConsoleIsToldByKeyOrByLengthAndBytes) {
    test::reset_memory_system();
    MemorySystem &system = test::memory_system();
    system.files["sprite.txt"] = kBytes;
    system.files["../m/out.txt"] = kBytes;
    system.volumes["../m/out.txt"] = 1;
    system.console_file = "../m/out.txt";
    const platform::Console console = platform::console_at_start();
    EXPECT_FALSE(own_files_apart(console));
    system.files["../m/out.txt"] = kLastByteOther;
    EXPECT_TRUE(own_files_apart(console));
    system.unopenable.insert("../m/out.txt");
    system.files["../m/out.txt"] = kBytes;
    EXPECT_FALSE(own_files_apart(console)) << "a console that cannot be read again";
    system.files["../m/sprite.txt"] = kLastByteOther + "x";
    system.volumes["../m/sprite.txt"] = 1;
    system.console_file = "../m/sprite.txt";
    EXPECT_FALSE(own_files_apart(platform::console_at_start())) << "by the listing's name";
}

// Two own names differ in more than letter case: on one volume only their keys tell, so two
// empty files, as a failed run leaves them, are two files; on another volume their bytes do.
TEST(OwnFile, ListingAndScratchFileAreToldByKeyOnOneVolume) {
    test::reset_memory_system();
    MemorySystem &system = test::memory_system();
    system.files["sprite.txt"] = "";
    system.files["sprite.tmp"] = "";
    const platform::Console console = platform::console_at_start();
    EXPECT_TRUE(own_files_apart(console));
    system.keys["sprite.tmp"] = "sprite.txt";
    EXPECT_FALSE(own_files_apart(console));
    system.keys.clear();
    system.volumes["sprite.tmp"] = 1;
    EXPECT_FALSE(own_files_apart(console)) << "one empty file through two volumes";
    system.files["sprite.tmp"] = "x";
    EXPECT_TRUE(own_files_apart(console));
}

// Through the handles the hold opened, the own files are told from each other, from the
// bitmap and from the console's file by the same rules, whatever their names lead to by now.
TEST(OwnFile, HeldFilesAreToldByTheirHandles) {
    test::reset_memory_system();
    MemorySystem &system = test::memory_system();
    system.files["sprite.txt"] = kBytes;
    system.files["sprite.tmp"] = kLastByteOther;
    const platform::InputFile bitmap = test::open_with("in.bmp", kBytes);
    platform::HeldFiles held{};
    ASSERT_TRUE(platform::hold_own_files(kListingName, kScratchName, held));
    const platform::Console console = platform::console_at_start();
    EXPECT_TRUE(held_files_apart(console, bitmap, "in.bmp", held));
    system.keys["sprite.tmp"] = "sprite.txt";
    EXPECT_FALSE(held_files_apart(console, bitmap, "in.bmp", held)) << "one file";
    system.keys = {{"in.bmp", "sprite.tmp"}};
    EXPECT_FALSE(held_files_apart(console, bitmap, "in.bmp", held)) << "the bitmap";
    system.keys = {{"in.bmp", "other"}};
    system.volumes["in.bmp"] = 1;
    EXPECT_FALSE(held_files_apart(console, bitmap, "in.bmp", held))
        << "the listing's bytes on another volume";
    system.volumes.clear();
    system.files["out.txt"] = kLastByteOther;
    system.volumes["out.txt"] = 1;
    system.console_file = "out.txt";
    EXPECT_FALSE(held_files_apart(platform::console_at_start(), bitmap, "in.bmp", held))
        << "the console's file";
    EXPECT_TRUE(held_files_apart(platform::console_at_start(), bitmap, "in.bmp",
                                 {held.listing, {platform::kNoHandle}, false}));
}

} // namespace
} // namespace bitloom
