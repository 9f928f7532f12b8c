// The run sequence over the in-memory platform layer, one fault at a time: each row breaks
// one call and gives the console and the files the run must leave.
#include "app/run.hpp"
#include "support/bitmap_builder.hpp"
#include "support/console_texts.hpp"
#include "support/memory_platform.hpp"

#include <gtest/gtest.h>

namespace bitloom {
namespace {

using test::MemorySystem;

constexpr char kPriorListing[] = "an older listing\r\n";
constexpr char kPriorScratch[] = "an older scratch file";

struct Fault {
    const char *name;
    std::string bitmap;
    void (*apply)(MemorySystem &);
    std::string console; // after the banner
    int exit_code;
    std::string listing;
    std::string scratch;
};

const std::string kSprite = test::sprite_bitmap({{0x3C}, {0x81}});
const std::string kSpriteScratch = test::reference_reversal(kSprite);
const std::string kSpriteListing = "\t.db %11000011\r\n\t.db %01111110\r\n";
const std::string kWide = test::sprite_bitmap({{0x3C}, {0x81}}, 16);

const Fault kFaults[] = {
    {"Complete", kSprite, [](MemorySystem &) {}, test::kSuccess, 0, kSpriteListing, kSpriteScratch},
    {"BitmapWithoutALength", kSprite,
     [](MemorySystem &system) { system.unmeasurable.insert("in.bmp"); }, test::kErrorOpening, 1,
     kPriorListing, kPriorScratch},
    // The scratch file's close result is checked before the header: a copy that did not
    // reach the disk is reported as such, whatever the width.
    {"ScratchCloseFailsOnAWideBitmap", kWide,
     [](MemorySystem &system) { system.failing_close.insert("sprite.tmp"); }, test::kScratchFailure,
     1, "", test::reference_reversal(kWide)},
    {"ScratchCannotBeReopened", kSprite,
     [](MemorySystem &system) { system.unopenable.insert("sprite.tmp"); }, test::kScratchFailure, 1,
     "", kSpriteScratch},
    {"ScratchUnreadableAfterItOpens", kSprite,
     [](MemorySystem &system) { system.unreadable.insert("sprite.tmp"); }, test::kScratchFailure, 1,
     "", kSpriteScratch},
    // Every line reached the listing; only its close failed.
    {"ListingCloseFails", kSprite,
     [](MemorySystem &system) { system.failing_close.insert("sprite.txt"); }, test::kErrorWriting,
     1, kSpriteListing, kSpriteScratch},
    {"ListingCannotBeCreated", kSprite,
     [](MemorySystem &system) { system.uncreatable.insert("sprite.txt"); }, test::kErrorWriting, 1,
     kPriorListing, kSpriteScratch},
    // What the system cannot tell apart from an own file counts as that file: nothing is
    // touched.
    {"ListingIdentityUnknown", kSprite,
     [](MemorySystem &system) { system.unidentifiable.insert("sprite.txt"); }, test::kErrorOpening,
     1, kPriorListing, kPriorScratch},
    {"ScratchIdentityUnknown", kSprite,
     [](MemorySystem &system) { system.unidentifiable.insert("sprite.tmp"); }, test::kErrorOpening,
     1, kPriorListing, kPriorScratch},
    {"ConsoleIsTheScratchFile", kSprite,
     [](MemorySystem &system) { system.console_file = "sprite.tmp"; }, test::kErrorOpening, 1,
     kPriorListing, kPriorScratch},
    // Another run holds either file: this one touches nothing.
    {"AnotherRunHoldsTheListing", kSprite,
     [](MemorySystem &system) { system.held.insert("sprite.txt"); }, test::kErrorOpening, 1,
     kPriorListing, kPriorScratch},
    {"AnotherRunHoldsTheScratchFile", kSprite,
     [](MemorySystem &system) { system.held.insert("sprite.tmp"); }, test::kErrorOpening, 1,
     kPriorListing, kPriorScratch},
    // Room is counted before either file is written, once the old listing is emptied, which
    // frees 18 bytes: the copy needs 49 bytes more than the old scratch file holds, the listing
    // at most 48.
    {"NoRoomForTheScratchCopy", kSprite, [](MemorySystem &system) { system.free_space = 30; },
     test::kScratchFailure, 1, "", kPriorScratch},
    {"NoRoomForTheListing", kSprite, [](MemorySystem &system) { system.free_space = 78; },
     test::kErrorWriting, 1, "", kPriorScratch},
    {"JustRoomForBoth", kSprite, [](MemorySystem &system) { system.free_space = 79; },
     test::kSuccess, 0, kSpriteListing, kSpriteScratch},
    // Another process writes to the bitmap while it is copied, or the system cannot say
    // whether one did: the copy may be part one file, part another, and is not listed.
    {"BitmapWrittenWhileCopied", kSprite,
     [](MemorySystem &system) { system.written_while_read.insert("in.bmp"); },
     test::kScratchFailure, 1, "", kSpriteScratch},
    {"BitmapVersionUnknown", kSprite,
     [](MemorySystem &system) { system.unversioned.insert("in.bmp"); }, test::kScratchFailure, 1,
     "", kSpriteScratch},
    {"RoomThatCannotBeTold", kSprite, [](MemorySystem &system) { system.room_known = false; },
     test::kScratchFailure, 1, "", kPriorScratch},
};

void PrintTo(const Fault &fault, std::ostream *out) {
    *out << fault.name;
}

class RunSequence : public testing::TestWithParam<Fault> {};

TEST_P(RunSequence, ReportsTheFaultAndLeavesTheFiles) {
    const Fault &fault = GetParam();
    test::reset_memory_system();
    MemorySystem &system = test::memory_system();
    system.files["in.bmp"] = fault.bitmap;
    system.files["sprite.txt"] = kPriorListing;
    system.files["sprite.tmp"] = kPriorScratch;
    fault.apply(system);

    EXPECT_EQ(run_bitloom("in.bmp"), fault.exit_code);
    EXPECT_EQ(system.console, test::kBanner + fault.console);
    EXPECT_EQ(system.files["sprite.txt"], fault.listing);
    EXPECT_EQ(system.files["sprite.tmp"], fault.scratch);
    EXPECT_EQ(system.files["in.bmp"], fault.bitmap);
    // Every file the run opened is closed before it ends, the hold's among them.
    EXPECT_EQ(test::open_handle_count(), 0U);
}

INSTANTIATE_TEST_SUITE_P(Faults, RunSequence, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<Fault> &row) { return row.param.name; });

} // namespace
} // namespace bitloom
