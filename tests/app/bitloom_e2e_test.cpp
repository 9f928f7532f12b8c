// The end-to-end table: each row runs the built program in a fresh folder, on the system
// the options name (support/e2e_harness.hpp), and gives the console, the exit code and both
// output files it must leave. Rows that cannot exist on the program's system are skipped,
// with the reason.
#include "support/bitmap_builder.hpp"
#include "support/console_texts.hpp"
#include "support/e2e_harness.hpp"
#include "support/e2e_setups.hpp"
#include "support/held_lock.hpp"
#include "support/process.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace bitloom::test::e2e {
namespace {

// Where a row runs, and why not elsewhere.
const Where kEverywhereAndInDosBoxX{kLinux | kWindows | kDos | kDosBoxX | kWeb, ""};
const Where kNoHostDevicesOnDos{kLinux | kWindows,
                                "/dev/full is a host device; the DOS rows fill a FAT image"};
// On DOS the room is counted before either file is written, so that no file runs out of it
// part way; the DOS rows for a full disk follow the attribute rows.
const Where kRoomOnLinuxOnly{kLinux, "the room is a file-size limit on Linux, which wine's own "
                                     "files would run into; DOS counts it before writing"};
const Where kHostFifos{kLinux | kWindows, "FIFOs of the host; DOS file systems have none"};
const Where kDriveLettersUnderWineOnly{kWindows, "a drive letter of the wine prefix's own"};
const Where kSignalsOnLinuxOnly{kLinux, "a file-size limit with its signal is a Linux setup"};
const Where kDanglingLinksOnLinuxOnly{
    kLinux, "wine follows a host link that leads nowhere, where Windows would show the link"};
const Where kKeyedFiles{kLinux | kWindows | kFreeDos | kWeb,
                        "DOSBox's table of open files shows no directory entry to key a file by"};
const Where kNoKeysInDosBoxes{kDosBox | kDosBoxX,
                              "elsewhere a file's key tells a copy from the file"};
const Where kHandlesOnDosOnly{kDos, "a DOS launcher leaves the program few file handles"};
const Where kDevicesOnLinuxOnly{kLinux, "/dev/null and /dev/zero are Linux paths"};
const Where kSecondLetterInDosBoxOnly{kDosBox,
                                      "two drive letters for one folder are a DOSBox mount"};
const Where kNoLinksOnDos{kLinux | kWindows, "DOS file systems have no links"};
const Where kStdinOnLinuxOnly{kLinux, "/dev/stdin is a Linux path"};
const Where kTabsOnDosOnly{kDos, "only a DOS command tail is split into words by the program"};
const Where kAttributesOnDos{kDos | kDosBoxX, "DOS file attributes, set by the DOS runners"};
const Where kFullImageOnDos{kDos | kDosBoxX, "a FAT image filled up by a DOS runner"};
const Where kFat32OnKernelOnly{kFreeDos, "only the FreeDOS runner mounts a FAT32 hard disk"};
const Where kHardDiskImageInDosBoxOnly{kDosBox, "only DOSBox's runner mounts a FAT16 hard disk"};
const Where kConsolesOnDos{kDos | kDosBoxX, "a DOS runner runs the program twice in a session"};
const Where kImageInDosBoxOnly{kDosBox, "only DOSBox's runner has both a folder and a FAT image"};
const Where kHostDiskInDosBoxOnly{kDosBox, "a DOSBox folder mount on a host disk of its own"};
const Where kFailingCommitInDosBoxOnly{
    kDosBox, "a DOS launcher fails the console's commit; FreeDOS keys the console by its "
             "directory entry, and the DOSBox-X runner runs no launcher"};
const Where kFreeSizeInDosBoxOnly{kDosBox, "`-freesize` is an option of DOSBox's MOUNT"};
const Where kDos4OnKernelOnly{kFreeDos, "FreeDOS reports the version that CONFIG.SYS sets"};
const Where kDosBoxVersionOnly{kDosBox, "DOSBox's VER SET makes it report another DOS version"};
const Where kProcessorInDosBoxXOnly{kDosBoxX,
                                    "only DOSBox-X emulates a processor older than a 386"};
const Where kMemoryOnKernelOnly{kFreeDos, "DOSBox 0.74 starts every .COM with SP = FFFE, "
                                          "whatever memory it gives it"};
const Where kFileModesOnLinuxOnly{kLinux, "needs Unix file modes"};
const Where kClosedDescriptorsOnLinuxOnly{kLinux, "descriptors a POSIX shell closes or limits"};
const Where kStraceOnLinuxOnly{kLinux, "strace's fault injection is a Linux tool"};
const Where kDanglingLinksUnderWineOnly{
    kWindows, "wine follows a host link that leads nowhere, and the run's hold creates its target; "
              "Linux refuses the link itself"};
const Where kHostAttributesUnderWineOnly{kWindows, "attributes that wine keeps for a host file"};
const Where kHostMounts{kLinux | kWindows, "exFAT and sshfs mounts of the host"};
const Where kSparseFilesOnTheHost{kLinux | kWindows, "a sparse 3 GiB file, which no DOS disk "
                                                     "of the runners holds"};

std::vector<StoredRow> rows_of(const std::vector<std::uint8_t> &pixels) {
    std::vector<StoredRow> rows;
    rows.reserve(pixels.size());
    for (std::uint8_t row_pixels : pixels) {
        rows.push_back({row_pixels});
    }
    return rows;
}

const std::vector<StoredRow> kEightRows = rows_of({0x3C, 0x42, 0x81, 0x00, 0xFF, 0xFE, 0x7F, 0x18});
const std::string kEightRowsBitmap = sprite_bitmap(kEightRows);
const std::string kEightRowsListing = "\t.db %11000011\r\n\t.db %10111101\r\n\t.db %01111110\r\n"
                                      "\t.db %11111111\r\n\t.db %00000000\r\n\t.db %00000001\r\n"
                                      "\t.db %10000000\r\n\t.db %11100111\r\n";
const std::string kHeader = sprite_bitmap({});

// Bitmaps that need more than one cluster (2048 bytes, a FAT floppy's): the scratch copy of
// the first, and the listing of the second. On Linux each full-disk row gives its file a
// cluster's worth of room and runs it out part way; on DOS, which counts the room before
// writing, neither file is begun.
const std::string kScratchOverACluster =
    sprite_bitmap(rows_of(std::vector<std::uint8_t>(800, 0x3C)));
const std::string kListingOverACluster =
    sprite_bitmap(rows_of(std::vector<std::uint8_t>(200, 0x3C)));
// A listing of 2049 bytes: 127 lines of 16 and, from a bottom row whose first padding byte is
// 0x01, a last line of 17, so that a cluster fills inside that line, not between two.
std::vector<StoredRow> rows_filling_mid_line() {
    std::vector<StoredRow> rows(128, {0x3C});
    rows.back().padding1 = 0x01;
    return rows;
}
const std::string kListingFillingMidLine = sprite_bitmap(rows_filling_mid_line());
std::string repeated(const std::string &text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

// The tallest sprite that gives lines: its file and its scratch copy pass 64 KiB, so every
// file position needs more than 16 bits.
std::vector<StoredRow> tallest_rows() {
    std::vector<StoredRow> rows(16383, {0x3C});
    rows.front().pixels = 0x01;
    rows.back().pixels = 0x80;
    return rows;
}
const std::string kTallestSprite = sprite_bitmap(tallest_rows());
const std::string kTallestListing =
    "\t.db %11111110\r\n" + repeated("\t.db %11000011\r\n", 16381) + "\t.db %01111111\r\n";

// Bytes that no row holds, each unlike its neighbours, so that a listing that took any of
// them for a row, or paired them wrongly, shows.
std::string bytes_after_the_rows(std::size_t count) {
    std::string out(count, '\0');
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = static_cast<char>(0x11 + i * 7);
    }
    return out;
}
// The tallest sprite followed by about 100,000 such bytes: its rows lie beyond 128 KiB in the
// scratch copy, so every DOS position they are read from needs more than 17 bits.
const std::string kTallestSpriteBeforeManyBytes = kTallestSprite + bytes_after_the_rows(100000);
// A height of 40000, with all of its rows, each row's pixels its number.
std::vector<StoredRow> numbered_rows(std::size_t count) {
    std::vector<StoredRow> rows(count);
    for (std::size_t i = 0; i < count; ++i) {
        rows[i].pixels = static_cast<std::uint8_t>(i);
    }
    return rows;
}
const std::string kHeightOf40000 = sprite_bitmap(numbered_rows(40000));

// Modes that let no one write a file; a length past what a 32-bit file offset holds.
constexpr fs::perms kReadOnly =
    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
constexpr std::uintmax_t kThreeGiB = std::uintmax_t{3} << 30U;

const std::vector<std::string> kNoArguments{};
const std::vector<std::string> kMissingArgument{"missing.bmp"};
// Bitloom takes no options: what looks like one is the bitmap's name.
const std::vector<std::string> kOptionArgument{"--help"};
const std::vector<std::string> kFolderArgument{"folder.bmp"};
const std::vector<std::string> kBitmapPast2GiBArgument{"large/past-2-gib.bmp"};
const std::vector<std::string> kExtraArguments{kInputName, "more", "args"};
const std::vector<std::string> kTabBetweenArguments{"in.bmp\tmore"};
const std::vector<std::string> kTabBeforeArgument{"\tin.bmp"};
const std::vector<std::string> kListingNameWithoutExtension{"sprite"};
const std::vector<std::string> kListingArgument{"sprite.txt"};
const std::vector<std::string> kScratchArgument{"sprite.tmp"};
const std::vector<std::string> kListingViaParent{"sub/../sprite.txt"};
const std::vector<std::string> kScratchInCapitals{"SPRITE.TMP"};
const std::vector<std::string> kStdinArgument{"/dev/stdin"};
const std::vector<std::string> kDeviceArgument{"NUL"};
const std::vector<std::string> kDevNullArgument{"/dev/null"};
const std::vector<std::string> kDevZeroArgument{"/dev/zero"};
// Wildcards, which no system here expands in an argument the program is given.
const std::vector<std::string> kWildcardForListing{"SPRITE.TX?"};
const std::vector<std::string> kWildcardForOwnFiles{"SPRITE.*"};
const std::vector<std::string> kWildcardForScratch{"S*.TMP"};
const std::vector<std::string> kWildcardForInput{"IN.BM?"};
// Drive E: is the same folder as C: in the DOS runner.
const std::vector<std::string> kListingOnSecondLetter{"E:SPRITE.TXT"};
const std::vector<std::string> kScratchOnSecondLetter{"E:SPRITE.TMP"};
const std::vector<std::string> kInputOnSecondLetter{"E:IN.BMP"};
// Windows: the same files through drive Z:, wine's whole host file system, with the folder's
// absolute path in place of kFolder, and through a drive letter of the test's own.
const std::vector<std::string> kListingThroughZ{std::string(kFolder) + "sprite.txt"};
const std::vector<std::string> kScratchThroughZ{std::string(kFolder) + "sprite.tmp"};
const std::vector<std::string> kListingThroughOwnLetter{"R:sprite.txt"};
const std::vector<std::string> kScratchThroughOwnLetter{"S:sprite.tmp"};
const std::vector<std::string> kInputThroughOwnLetter{"T:in.bmp"};
// The own files by other spellings of their names, which exFAT takes for the same, and
// through drive K: or L:, the exFAT folder under wine.
const std::vector<std::string> kListingInCapitals{"SPRITE.TXT"};
const std::vector<std::string> kScratchInMixedCase{"Sprite.Tmp"};
const std::vector<std::string> kListingInCapitalsThroughK{"K:SPRITE.TXT"};
const std::vector<std::string> kScratchInMixedCaseThroughL{"L:Sprite.Tmp"};
// The folder's files through ../m, the folder seen through sshfs, and through drive M: or N:,
// that mount under wine.
const std::vector<std::string> kListingThroughSshfs{"../m/sprite.txt"};
const std::vector<std::string> kScratchThroughSshfs{"../m/sprite.tmp"};
const std::vector<std::string> kInputThroughSshfs{"../m/in.bmp"};
const std::vector<std::string> kListingThroughSshfsOnM{"M:sprite.txt"};
const std::vector<std::string> kScratchThroughSshfsOnN{"N:sprite.tmp"};
// A hard link of the input in the subfolder "sub", through Z:.
const std::vector<std::string> kLinkInSubfolderThroughZ{std::string(kFolder) + "sub/pic.bmp"};
// Links whose names Windows would run as programs or scripts.
const std::vector<std::string> kCmdArgument{"hard.cmd"};
const std::vector<std::string> kExeArgument{"link.exe"};
const std::vector<std::string> kBatArgument{"hard.bat"};

// The bitmap with its last `bytes` bytes cut off.
std::string cut(const std::string &bitmap, std::size_t bytes) {
    return bitmap.substr(0, bitmap.size() - bytes);
}
const std::string kVersion5Bitmap = sprite_bitmap_with_info(kEightRows, 124, 8);
// A sprite of 190 bytes, long enough for near copies that differ beyond the first 128 bytes
// and beyond the 140th, and its listing.
std::vector<StoredRow> rows_of_thirty_two() {
    std::vector<StoredRow> rows(32);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].pixels = static_cast<std::uint8_t>(i * 37 + 11);
    }
    return rows;
}
const std::string kThirtyTwoRowsBitmap = sprite_bitmap(rows_of_thirty_two());
std::string listing_of_rows(const std::vector<StoredRow> &rows) {
    std::string out;
    for (const StoredRow &row : rows) {
        out += "\t.db %";
        for (int bit = 7; bit >= 0; --bit) {
            out += ((row.pixels >> bit) & 1U) != 0 ? '0' : '1';
        }
        out += "\r\n";
    }
    return out;
}
const std::string kThirtyTwoRowsListing = listing_of_rows(rows_of_thirty_two());
// The sprite with the byte at `offset` changed, as a near copy of it has it.
std::string differing_at(std::size_t offset) {
    std::string bytes = kThirtyTwoRowsBitmap;
    bytes[offset] = static_cast<char>(bytes[offset] ^ kChangedBits);
    return bytes;
}
const std::vector<std::string> kWildcardStarForInput{"IN.*"};
const std::vector<std::string> kLongNameArgument{"my_long_ship.bmp"};
// The eight rows followed by 930 zero bytes: 1024 bytes, so that its scratch copy ends on a
// cluster's end on every floppy.
const std::string kThousandRowSprite =
    sprite_bitmap(rows_of(std::vector<std::uint8_t>(1000, 0x3C)));
const std::string kSeventyTwoRowSprite =
    sprite_bitmap(rows_of(std::vector<std::uint8_t>(72, 0x3C)));
const std::string kSpriteOf1024Bytes = kEightRowsBitmap + std::string(930, '\0');
const std::string kSpriteOf2048Bytes = kEightRowsBitmap + std::string(1954, '\0');
const std::string kSpriteOf32KiB = kEightRowsBitmap + std::string(32674, '\0');
// The eight rows 2000 bytes past the colour table, 2,094 bytes in all.
std::string rows_far_past_the_colour_table() {
    constexpr std::size_t kTableEnd = 62;
    constexpr std::size_t kGap = 2000;
    std::string bitmap = kEightRowsBitmap;
    bitmap.insert(kTableEnd, std::string(kGap, '\x77'));
    return with_u32(bitmap, kDataOffsetField, kTableEnd + kGap);
}
const std::string kRowsFarPastTheColourTable = rows_far_past_the_colour_table();
// Not representable in any single-byte code page.
constexpr char kTooOld[] = "Bitloom needs a 386 and DOS 3.3 or later.\n";
constexpr char kUnicodeName[] = "\xE7\xB2\xBE\xE7\x81\xB5 \xC3\xA9.bmp";
const std::vector<std::string> kUnicodeArgument{kUnicodeName};

const Case kCases[] = {
    // The messages and what each failure leaves behind.
    row("NoArgument")
        .arguments(kNoArguments)
        .set_up(kFreshFolder)
        .fails_with(kUsage)
        .listing(kAbsent)
        .scratch(kAbsent),
    row("NoArgumentTouchesNothing")
        .arguments(kNoArguments)
        .set_up(kPriorOutputs)
        .fails_with(kUsage)
        .listing(kPrior)
        .scratch(kPrior),
    row("MissingBitmap")
        .arguments(kMissingArgument)
        .set_up(kPriorOutputs)
        .fails_with(kErrorOpening)
        .listing(kPrior)
        .scratch(kPrior),
    row("OptionIsTakenForAName")
        .arguments(kOptionArgument)
        .set_up(kPriorOutputs)
        .fails_with(kErrorOpening)
        .listing(kPrior)
        .scratch(kPrior),
    row("BitmapIsAFolder")
        .arguments(kFolderArgument)
        .set_up(Setup().folder("folder.bmp"))
        .fails_with(kErrorOpening)
        .listing(kPrior)
        .scratch(kPrior),
    // A bitmap that is one of the files the run would truncate, or that cannot be read from
    // its end, is refused before anything is touched.
    row("BitmapIsTheListing")
        .input(named("sprite.txt", kEightRowsBitmap))
        .arguments(kListingArgument)
        .set_up(kPriorOutputs)
        .fails_with(kErrorOpening)
        .listing(kInput)
        .scratch(kPrior),
    row("BitmapIsTheScratchFile")
        .input(named("sprite.tmp", kEightRowsBitmap))
        .arguments(kScratchArgument)
        .set_up(kPriorOutputs)
        .fails_with(kErrorOpening)
        .listing(kPrior)
        .scratch(kInput),
    row("BitmapIsTheListingViaParent")
        .input(named("sprite.txt", kEightRowsBitmap))
        .arguments(kListingViaParent)
        .set_up(Setup().folder("sub"))
        .fails_with(kErrorOpening)
        .listing(kInput)
        .scratch(kPrior),
    // Only where names ignore case is there a file of that name; the outcome is the same.
    row("BitmapIsTheScratchFileInCapitals")
        .input(named("sprite.tmp", kEightRowsBitmap))
        .arguments(kScratchInCapitals)
        .set_up(kPriorOutputs)
        .fails_with(kErrorOpening)
        .listing(kPrior)
        .scratch(kInput),
    row("ScratchIsALinkToTheBitmap")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().link("sprite.tmp", kInputName))
        .fails_with(kErrorOpening)
        .listing(kPrior)
        .scratch(kAsSetUp)
        .runs_on(kNoLinksOnDos),
    row("ListingIsAHardLinkToTheBitmap")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().hard_link("sprite.txt", kInputName))
        .fails_with(kErrorOpening)
        .listing(kInput)
        .scratch(kPrior)
        .runs_on(kNoLinksOnDos),
    row("BitmapThroughAPipe")
        .input(raw(kEightRowsBitmap))
        .arguments(kStdinArgument)
        .set_up(Setup().standard_input(StandardInput::pipe))
        .fails_with(kErrorOpening)
        .listing(kPrior)
        .scratch(kPrior)
        .runs_on(kStdinOnLinuxOnly),
    // A device is no bitmap; elsewhere no file has that name.
    row("BitmapIsACharacterDevice")
        .arguments(kDeviceArgument)
        .set_up(kPriorOutputs)
        .fails_with(kErrorOpening)
        .listing(kPrior)
        .scratch(kPrior),
    row("BitmapIsDevNull")
        .arguments(kDevNullArgument)
        .set_up(kPriorOutputs)
        .fails_with(kErrorOpening)
        .listing(kPrior)
        .scratch(kPrior)
        .runs_on(kDevicesOnLinuxOnly),
    row("BitmapIsDevZero")
        .arguments(kDevZeroArgument)
        .set_up(kPriorOutputs)
        .fails_with(kErrorOpening)
        .listing(kPrior)
        .scratch(kPrior)
        .runs_on(kDevicesOnLinuxOnly),
    // The bitmap is what a link leads to, and what cannot be read as a file is not opened.
    row("BitmapLinksToAFifo")
        .input(raw(""))
        .set_up(Setup().fifo("fifo").link(kInputName, "fifo"))
        .fails_with(kErrorOpening)
        .listing(kPrior)
        .scratch(kPrior)
        .runs_on(kHostFifos),
    row("BitmapLinksToAFolder")
        .input(raw(""))
        .set_up(Setup().folder("folder").link(kInputName, "folder"))
        .fails_with(kErrorOpening)
        .listing(kPrior)
        .scratch(kPrior)
        .runs_on(kNoLinksOnDos),
    // One file by any name is one file: through another drive letter, and through links
    // whose names Windows would take for programs. Each row's folder is also a drive of the
    // wine prefix's own, P: to T:; wine makes the first the working folder's drive, so that P:
    // and Q: serve the rows whose argument reaches the folder through Z:.
    row("ListingThroughDriveZ")
        .input(named("sprite.txt", kEightRowsBitmap))
        .arguments(kListingThroughZ)
        .set_up(Setup().drive_letter("P:"))
        .fails_with(kErrorOpening)
        .listing(kInput)
        .scratch(kPrior)
        .runs_on(kDriveLettersUnderWineOnly),
    row("ScratchThroughDriveZ")
        .input(named("sprite.tmp", kEightRowsBitmap))
        .arguments(kScratchThroughZ)
        .set_up(Setup().drive_letter("Q:"))
        .fails_with(kErrorOpening)
        .listing(kPrior)
        .scratch(kInput)
        .runs_on(kDriveLettersUnderWineOnly),
    row("ListingThroughADriveLetterOfItsOwn")
        .input(named("sprite.txt", kEightRowsBitmap))
        .arguments(kListingThroughOwnLetter)
        .set_up(Setup().drive_letter("R:"))
        .fails_with(kErrorOpening)
        .listing(kInput)
        .scratch(kPrior)
        .runs_on(kDriveLettersUnderWineOnly),
    row("ScratchThroughADriveLetterOfItsOwn")
        .input(named("sprite.tmp", kEightRowsBitmap))
        .arguments(kScratchThroughOwnLetter)
        .set_up(Setup().drive_letter("S:"))
        .fails_with(kErrorOpening)
        .listing(kPrior)
        .scratch(kInput)
        .runs_on(kDriveLettersUnderWineOnly),
    row("BitmapThroughADriveLetterOfItsOwn")
        .input(raw(kEightRowsBitmap))
        .arguments(kInputThroughOwnLetter)
        .set_up(Setup().drive_letter("T:"))
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed)
        .runs_on(kDriveLettersUnderWineOnly),
    // wine gives each drive letter a volume serial of its own: a host file reached through
    // two letters shows one file ID on two volumes, and only the files themselves tell
    // whether they are one.
    row("ListingHardLinkedOnAnotherVolume")
        .input(named("sprite.txt", kEightRowsBitmap))
        .arguments(kLinkInSubfolderThroughZ)
        .set_up(
            Setup().folder("sub").hard_link("sub/pic.bmp", "sprite.txt").drive_letter("U:", "sub"))
        .fails_with(kErrorOpening)
        .listing(kInput)
        .scratch(kPrior)
        .runs_on(kDriveLettersUnderWineOnly),
    row("ScratchHardLinkedOnAnotherVolume")
        .input(named("sprite.tmp", kEightRowsBitmap))
        .arguments(kLinkInSubfolderThroughZ)
        .set_up(
            Setup().folder("sub").hard_link("sub/pic.bmp", "sprite.tmp").drive_letter("V:", "sub"))
        .fails_with(kErrorOpening)
        .listing(kPrior)
        .scratch(kInput)
        .runs_on(kDriveLettersUnderWineOnly),
    row("ConsoleAppendedToTheScratchFileOnAnotherVolume")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup()
                    .folder("sub")
                    .hard_link("sub/out.txt", "sprite.tmp")
                    .console_into("sub/out.txt", true)
                    .console_by_cmd()
                    .drive_letter("W:", "sub"))
        .fails_with(kErrorOpening)
        .listing(kPrior)
        .scratch(kConsole)
        .runs_on(kDriveLettersUnderWineOnly),
    // exfat-fuse gives each spelling of a name an inode number of its own, so the own file by
    // another spelling shows another identity: only its bytes tell that it is the same.
    row("ListingInCapitalsOnExfat")
        .input(named("sprite.txt", kEightRowsBitmap))
        .arguments(kListingInCapitals)
        .set_up(folder_on_exfat())
        .fails_with(kErrorOpening)
        .listing(kInput)
        .scratch(kPrior)
        .runs_on(kHostMounts),
    row("ScratchInMixedCaseOnExfat")
        .input(named("sprite.tmp", kEightRowsBitmap))
        .arguments(kScratchInMixedCase)
        .set_up(folder_on_exfat())
        .fails_with(kErrorOpening)
        .listing(kPrior)
        .scratch(kInput)
        .runs_on(kHostMounts),
    row("ListingInCapitalsThroughADriveOnExfat")
        .input(named("sprite.txt", kEightRowsBitmap))
        .arguments(kListingInCapitalsThroughK)
        .set_up(folder_on_exfat().drive_letter("K:"))
        .fails_with(kErrorOpening)
        .listing(kInput)
        .scratch(kPrior)
        .runs_on(kDriveLettersUnderWineOnly),
    row("ScratchInMixedCaseThroughADriveOnExfat")
        .input(named("sprite.tmp", kEightRowsBitmap))
        .arguments(kScratchInMixedCaseThroughL)
        .set_up(folder_on_exfat().drive_letter("L:"))
        .fails_with(kErrorOpening)
        .listing(kPrior)
        .scratch(kInput)
        .runs_on(kDriveLettersUnderWineOnly),
    // There, a bitmap that is no own file converts, and so it does after a run that converted.
    row("BitmapConvertsOnExfat")
        .input(raw(kEightRowsBitmap))
        .set_up(folder_on_exfat())
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed)
        .runs_on(kHostMounts),
    row("BitmapConvertsAgainOnExfat")
        .input(raw(kEightRowsBitmap))
        .set_up(folder_on_exfat("twice"))
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed)
        .runs_on(kHostMounts),
    // sshfs shows the folder's files with whole-second times and inode numbers of its own: the
    // own file through it has another identity and another time, and only its length and bytes
    // tell that it is the same.
    row("ScratchThroughSshfs")
        .input(named("sprite.tmp", kEightRowsBitmap))
        .arguments(kScratchThroughSshfs)
        .set_up(folder_also_through_sshfs())
        .fails_with(kErrorOpening)
        .listing(kPrior)
        .scratch(kInput)
        .runs_on(kHostMounts),
    row("ListingThroughSshfs")
        .input(named("sprite.txt", kEightRowsBitmap))
        .arguments(kListingThroughSshfs)
        .set_up(folder_also_through_sshfs())
        .fails_with(kErrorOpening)
        .listing(kInput)
        .scratch(kPrior)
        .runs_on(kHostMounts),
    row("ConsoleIntoTheListingThroughSshfs")
        .input(raw(kEightRowsBitmap))
        .set_up(folder_also_through_sshfs("../m/sprite.txt")
                    .console_into("sprite.txt")
                    .console_by_wrapper())
        .fails_with(kErrorOpening)
        .listing(kConsole)
        .scratch(kPrior)
        .runs_on(kHostMounts),
    row("ListingThroughADriveOnSshfs")
        .input(named("sprite.txt", kEightRowsBitmap))
        .arguments(kListingThroughSshfsOnM)
        .set_up(folder_also_through_sshfs().drive_letter("M:", "../m"))
        .fails_with(kErrorOpening)
        .listing(kInput)
        .scratch(kPrior)
        .runs_on(kDriveLettersUnderWineOnly),
    row("ScratchThroughADriveOnSshfs")
        .input(named("sprite.tmp", kEightRowsBitmap))
        .arguments(kScratchThroughSshfsOnN)
        .set_up(folder_also_through_sshfs().drive_letter("N:", "../m"))
        .fails_with(kErrorOpening)
        .listing(kPrior)
        .scratch(kInput)
        .runs_on(kDriveLettersUnderWineOnly),
    // A bitmap of the folder through sshfs that is no own file converts.
    row("BitmapThroughSshfs")
        .input(raw(kEightRowsBitmap))
        .arguments(kInputThroughSshfs)
        .set_up(folder_also_through_sshfs())
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed)
        .runs_on(kHostMounts),
    // Two own names that lead to one folder are one file, which the hold cannot tell, holding
    // files alone.
    row("ListingAndScratchLinkToOneFolder")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().folder("dir").link("sprite.txt", "dir").link("sprite.tmp", "dir"))
        .fails_with(kErrorOpening)
        .listing(kAsSetUp)
        .scratch(kAsSetUp)
        .runs_on(kNoLinksOnDos),
    // The bitmap alone on a tmpfs of its own, at the listing's time to the nanosecond, so that
    // no time can tell the two apart: on another device a file is the listing when its length
    // and bytes are the same, all of them, and only then. Under wine each is the first file of
    // its tmpfs, one file ID on two volumes of serial 0, which name no one volume.
    row("ListingLongerThanTheBitmapOnAnotherDevice")
        .input(raw(kEightRowsBitmap))
        .arguments({"other/in.bmp"})
        .set_up(bitmap_and_listing_on_two_tmpfs()
                    .file("sprite.txt", kEightRowsBitmap + "more")
                    .modified("sprite.txt", kOneTime)
                    .modified(kInputName, kOneTime))
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed)
        .runs_on(kTwoTmpfsMounts),
    row("ListingOfOtherBytesOnAnotherDevice")
        .input(raw(kThirtyTwoRowsBitmap))
        .arguments({"other/in.bmp"})
        .set_up(bitmap_and_listing_on_two_tmpfs()
                    .file("sprite.txt", differing_at(150))
                    .modified("sprite.txt", kOneTime)
                    .modified(kInputName, kOneTime))
        .succeeds()
        .listing(bytes(kThirtyTwoRowsListing))
        .scratch(kReversed)
        .runs_on(kTwoTmpfsMounts),
    // 1100 rows, 4462 bytes, that differ in the top row alone, stored last.
    row("ListingDifferingPastTheFirstChunkOnAnotherDevice")
        .input(raw(sprite_bitmap(rows_of(std::vector<std::uint8_t>(1100, 0x3C)))))
        .arguments({"other/in.bmp"})
        .set_up(bitmap_and_listing_on_two_tmpfs()
                    .file("sprite.txt",
                          cut(sprite_bitmap(rows_of(std::vector<std::uint8_t>(1100, 0x3C))), 4) +
                              std::string("\x81\0\0\0", 4))
                    .modified("sprite.txt", kOneTime)
                    .modified(kInputName, kOneTime))
        .succeeds()
        .listing(bytes(repeated("\t.db %11000011\r\n", 1100)))
        .scratch(kReversed)
        .runs_on(kTwoTmpfsMounts),
    // A copy there is the listing, whatever its time: the same one, another in the same second,
    // or a day later.
    row("CopyOfTheBitmapAsTheListingOnAnotherDevice")
        .input(raw(kEightRowsBitmap))
        .arguments({"other/in.bmp"})
        .set_up(bitmap_and_listing_on_two_tmpfs()
                    .file("sprite.txt", kEightRowsBitmap)
                    .modified("sprite.txt", kOneTime)
                    .modified(kInputName, kOneTime))
        .fails_with(kErrorOpening)
        .listing(kInput)
        .scratch(kPrior)
        .runs_on(kTwoTmpfsMounts),
    row("CopyOfTheBitmapAsTheListingInTheSameSecondOnAnotherDevice")
        .input(raw(kEightRowsBitmap))
        .arguments({"other/in.bmp"})
        .set_up(bitmap_and_listing_on_two_tmpfs()
                    .file("sprite.txt", kEightRowsBitmap)
                    .modified("sprite.txt", kOneTime, 600000000)
                    .modified(kInputName, kOneTime, 100000000))
        .fails_with(kErrorOpening)
        .listing(kInput)
        .scratch(kPrior)
        .runs_on(kTwoTmpfsMounts),
    row("CopyOfTheBitmapAsTheListingADayLaterOnAnotherDevice")
        .input(raw(kEightRowsBitmap))
        .arguments({"other/in.bmp"})
        .set_up(bitmap_and_listing_on_two_tmpfs()
                    .file("sprite.txt", kEightRowsBitmap)
                    .modified("sprite.txt", kOneTime + kADay)
                    .modified(kInputName, kOneTime))
        .fails_with(kErrorOpening)
        .listing(kInput)
        .scratch(kPrior)
        .runs_on(kTwoTmpfsMounts),
    // A listing that another program holds open with no sharing cannot be read, so its bytes
    // cannot tell it from the bitmap, though they differ.
    row("ListingHeldWithNoSharingOnAnotherVolume")
        .input(raw(kThirtyTwoRowsBitmap))
        .arguments({"other/in.bmp"})
        .set_up(bitmap_and_listing_on_two_tmpfs("held")
                    .file("sprite.txt", differing_at(150))
                    .modified("sprite.txt", kOneTime)
                    .modified(kInputName, kOneTime))
        .fails_with(kErrorOpening)
        .listing(bytes(differing_at(150)))
        .scratch(kPrior)
        .runs_on({kWindows, "sharing modes are Windows', kept by wine"}),
    // wine does not show a link that leads nowhere, so only the hold can tell. It makes a
    // missing listing new, never through a link: a link of that name is refused, and a scratch
    // file linked to the name is then seen open as the listing, before anything is written,
    // and the listing the hold made is removed again.
    row("ListingLinksToAScratchFileNotThereYetUnderWine")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().removed("sprite.tmp").link("sprite.txt", "sprite.tmp"))
        .fails_with(kErrorOpening)
        .listing(kAsSetUp)
        .scratch(kAbsent)
        .runs_on(kDanglingLinksUnderWineOnly),
    row("ScratchLinksToAListingNotThereYetUnderWine")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().removed("sprite.txt").link("sprite.tmp", "sprite.txt"))
        .fails_with(kErrorOpening)
        .listing(kAbsent)
        .scratch(kAsSetUp)
        .runs_on(kDanglingLinksUnderWineOnly),
    // A read-only, hidden or system own file is not written over, as Windows refuses to create
    // over one, though wine would.
    row("ListingHiddenUnderWine")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().host_attribute("sprite.txt", kHostHidden))
        .fails_with(kErrorWriting)
        .listing(kPrior)
        .scratch(kReversed)
        .runs_on(kHostAttributesUnderWineOnly),
    row("ListingSystemUnderWine")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().host_attribute("sprite.txt", kHostSystem))
        .fails_with(kErrorWriting)
        .listing(kPrior)
        .scratch(kReversed)
        .runs_on(kHostAttributesUnderWineOnly),
    // Mode 0444, which wine shows as read-only, run as whoever runs the tests: wine run as
    // root would write it.
    row("ListingReadOnlyUnderWine")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().modes("sprite.txt", kReadOnly))
        .fails_with(kErrorWriting)
        .listing(kPrior)
        .scratch(kReversed)
        .runs_on(kHostAttributesUnderWineOnly),
    row("ScratchHiddenUnderWine")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().host_attribute("sprite.tmp", kHostHidden))
        .fails_with(kScratchFailure)
        .listing(kEmpty)
        .scratch(kPrior)
        .runs_on(kHostAttributesUnderWineOnly),
    row("ScratchSystemUnderWine")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().host_attribute("sprite.tmp", kHostSystem))
        .fails_with(kScratchFailure)
        .listing(kEmpty)
        .scratch(kPrior)
        .runs_on(kHostAttributesUnderWineOnly),
    // A console that is a device is no file of the run's, whatever links to it: the run goes
    // on, and the device is refused as the listing. /dev/null keeps nothing of the console.
    row("ConsoleIsDevNullWithTheListingLinkedToIt")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().link("sprite.txt", "/dev/null").console_into("/dev/null"))
        .prints("", 1)
        .listing(kAsSetUp)
        .scratch(kReversed)
        .runs_on({kLinux | kWindows, "/dev/null is a host device"}),
    row("ListingHardLinkedAsACmdFile")
        .input(named("sprite.txt", kEightRowsBitmap))
        .arguments(kCmdArgument)
        .set_up(Setup().hard_link("hard.cmd", "sprite.txt"))
        .fails_with(kErrorOpening)
        .listing(kInput)
        .scratch(kPrior)
        .runs_on(kNoLinksOnDos),
    row("ListingLinkedAsAnExeFile")
        .input(named("sprite.txt", kEightRowsBitmap))
        .arguments(kExeArgument)
        .set_up(Setup().link("link.exe", "sprite.txt"))
        .fails_with(kErrorOpening)
        .listing(kInput)
        .scratch(kPrior)
        .runs_on(kNoLinksOnDos),
    row("ScratchHardLinkedAsABatFile")
        .input(named("sprite.tmp", kEightRowsBitmap))
        .arguments(kBatArgument)
        .set_up(Setup().hard_link("hard.bat", "sprite.tmp"))
        .fails_with(kErrorOpening)
        .listing(kPrior)
        .scratch(kInput)
        .runs_on(kNoLinksOnDos),
    // The console redirected into an own file would take the listing's place, or be overwritten
    // by it: refused before anything is emptied, with the message in that file. Another file
    // takes the console as usual.
    row("ConsoleIntoTheListing")
        .input(raw(kEightRowsBitmap))
        .set_up(
            Setup().console_into("sprite.txt").dos_variable("BITLOOM_DOS_CONSOLE", ">SPRITE.TXT"))
        .fails_with(kErrorOpening)
        .listing(kConsole)
        .scratch(kPrior)
        .runs_on(kEverywhereAndInDosBoxX),
    row("ConsoleAppendedToTheListing")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup()
                    .console_into("sprite.txt", true)
                    .dos_variable("BITLOOM_DOS_CONSOLE", ">>SPRITE.TXT"))
        .fails_with(kErrorOpening)
        .listing(kConsole)
        .scratch(kPrior)
        .runs_on(kEverywhereAndInDosBoxX),
    row("ConsoleIntoTheScratchFile")
        .input(raw(kEightRowsBitmap))
        .set_up(
            Setup().console_into("sprite.tmp").dos_variable("BITLOOM_DOS_CONSOLE", ">SPRITE.TMP"))
        .fails_with(kErrorOpening)
        .listing(kPrior)
        .scratch(kConsole)
        .runs_on(kEverywhereAndInDosBoxX),
    row("ConsoleIntoAnotherFile")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup()
                    .file("out.txt", "")
                    .console_into("out.txt")
                    .dos_variable("BITLOOM_DOS_CONSOLE", ">OUT.TXT"))
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed)
        .runs_on(kEverywhereAndInDosBoxX),
    // On DOS the console's file is told by its length once its banner is written, where DOS's
    // table of open files does not give its directory entry (DOSBox, DOSBox-X, a network
    // drive): an own file that a failed run left empty is another file, and the console's own
    // file is still seen on a FAT image, where DOSBox stamps every file it writes alike.
    row("ConsoleIntoANewFileAfterAFailedRun")
        .input(raw(kEightRowsBitmap))
        .set_up(kAfterAFailedRunConsoleIntoNewFile)
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed)
        .runs_on(kConsolesOnDos),
    row("ConsoleIntoANewFileAfterAFailedRunOnAFatImage")
        .input(raw(kEightRowsBitmap))
        .set_up(kAfterAFailedRunConsoleIntoNewFile)
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed)
        .runs_on(kImageInDosBoxOnly)
        .dos_drive(DosDrive::fat_image),
    row("ConsoleIntoTheListingOnAFatImage")
        .input(raw(kEightRowsBitmap))
        .set_up(
            Setup().console_into("sprite.txt").dos_variable("BITLOOM_DOS_CONSOLE", ">SPRITE.TXT"))
        .fails_with(kErrorOpening)
        .listing(kConsole)
        .scratch(kPrior)
        .runs_on(kImageInDosBoxOnly)
        .dos_drive(DosDrive::fat_image),
    row("ConsoleAppendedToTheListingOnAFatImage")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup()
                    .console_into("sprite.txt", true)
                    .dos_variable("BITLOOM_DOS_CONSOLE", ">>SPRITE.TXT"))
        .fails_with(kErrorOpening)
        .listing(kConsole)
        .scratch(kPrior)
        .runs_on(kImageInDosBoxOnly)
        .dos_drive(DosDrive::fat_image),
    row("ConsoleIntoTheScratchFileOnAFatImage")
        .input(raw(kEightRowsBitmap))
        .set_up(
            Setup().console_into("sprite.tmp").dos_variable("BITLOOM_DOS_CONSOLE", ">SPRITE.TMP"))
        .fails_with(kErrorOpening)
        .listing(kPrior)
        .scratch(kConsole)
        .runs_on(kImageInDosBoxOnly)
        .dos_drive(DosDrive::fat_image),
    // DOSBox's second mount of a folder does not list a file that the shell created through
    // the other: the console's new file is still seen, opened by its name.
    row("ConsoleIntoTheListingThroughASecondLetter")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup()
                    .fresh_folder()
                    .console_into("sprite.txt")
                    .dos_variable("BITLOOM_DOS_CONSOLE", ">E:SPRITE.TXT"))
        .fails_with(kErrorOpening)
        .listing(kConsole)
        .scratch(kAbsent)
        .runs_on(kSecondLetterInDosBoxOnly)
        .dos_drive(DosDrive::second_letter),
    row("ConsoleAppendedToTheListingThroughASecondLetter")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup()
                    .fresh_folder()
                    .console_into("sprite.txt", true)
                    .dos_variable("BITLOOM_DOS_CONSOLE", ">>E:SPRITE.TXT"))
        .fails_with(kErrorOpening)
        .listing(kConsole)
        .scratch(kAbsent)
        .runs_on(kSecondLetterInDosBoxOnly)
        .dos_drive(DosDrive::second_letter),
    row("ConsoleIntoTheScratchFileThroughASecondLetter")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup()
                    .fresh_folder()
                    .console_into("sprite.tmp")
                    .dos_variable("BITLOOM_DOS_CONSOLE", ">E:\\SPRITE.TMP"))
        .fails_with(kErrorOpening)
        .listing(kAbsent)
        .scratch(kConsole)
        .runs_on(kSecondLetterInDosBoxOnly)
        .dos_drive(DosDrive::second_letter),
    // A listing as long as the console's file once the banner is appended to it is told from
    // that file by its bytes.
    row("ConsoleAppendedToALogAsLongAsTheListing")
        .input(raw(kSeventyTwoRowSprite))
        .set_up(console_appended_to_a_log_as_long_as_the_listing())
        .succeeds()
        .listing(bytes(repeated("\t.db %11000011\r\n", 72)))
        .scratch(kReversed)
        .runs_on(kConsolesOnDos),
    row("ConsoleAppendedToALogAsLongAsTheListingOnAFatImage")
        .input(raw(kSeventyTwoRowSprite))
        .set_up(console_appended_to_a_log_as_long_as_the_listing())
        .succeeds()
        .listing(bytes(repeated("\t.db %11000011\r\n", 72)))
        .scratch(kReversed)
        .runs_on(kImageInDosBoxOnly)
        .dos_drive(DosDrive::fat_image),
    // With long file names DOSBox-X finds no directory entry by a long name: the bitmap is told
    // from the listing an earlier run left by its open handle.
    row("LongNamedBitmapAfterAFirstRun")
        .input(named("my_long_ship.bmp", kEightRowsBitmap))
        .arguments(kLongNameArgument)
        .set_up(Setup()
                    .fresh_folder()
                    .dos_variable("BITLOOM_DOSBOXX_LFN", "1")
                    .dos_variable("BITLOOM_DOS_FIRST_RUN", "my_long_ship.bmp"))
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed)
        .runs_on({kDosBoxX, "long file names are DOSBox-X's, with lfn=true"}),
    // A DOS that reports version 4 has the table of open files of DOS 4 and later, which tells
    // the console's file by its directory entry: the console into sprite.txt is seen, and a
    // sprite.txt as long as the console is another file, which lengths alone could not tell.
    row("ConsoleIntoTheListingUnderDos4")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup()
                    .console_into("sprite.txt")
                    .dos_variable("BITLOOM_FREEDOS_VERSION", "4.00")
                    .dos_variable("BITLOOM_DOS_CONSOLE", ">SPRITE.TXT"))
        .fails_with(kErrorOpening)
        .listing(kConsole)
        .scratch(kPrior)
        .runs_on(kDos4OnKernelOnly),
    row("ConsoleBesideAListingOfItsLengthUnderDos4")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup()
                    .file("sprite.txt", with_crlf(kBanner))
                    .file("out.txt", "")
                    .console_into("out.txt")
                    .dos_variable("BITLOOM_FREEDOS_VERSION", "4.00")
                    .dos_variable("BITLOOM_DOS_CONSOLE", ">OUT.TXT"))
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed)
        .runs_on(kDos4OnKernelOnly),
    // Two names of one file would leave neither the copy nor the listing.
    row("ScratchIsASecondNameOfTheListing")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().hard_link("sprite.tmp", "sprite.txt"))
        .fails_with(kErrorOpening)
        .listing(kPrior)
        .scratch(bytes(kPriorListing))
        .runs_on(kNoLinksOnDos),
    // Creating sprite.txt would create sprite.tmp through the link: one file by two names.
    row("ListingLinksToAScratchFileNotThereYet")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().removed("sprite.tmp").link("sprite.txt", "sprite.tmp"))
        .fails_with(kErrorOpening)
        .listing(kAsSetUp)
        .scratch(kAbsent)
        .runs_on(kDanglingLinksOnLinuxOnly),
    // sprite.tmp leads nowhere yet: creating it would create any file. Only the bitmap's own
    // check can see it here, with no listing and no console file to compare it with.
    row("ScratchLinksToAFileNotThereYet")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup()
                    .fresh_folder()
                    .link("sprite.tmp", "nowhere.tmp")
                    .runs_under(kConsoleThroughAPipe))
        .fails_with(kErrorOpening)
        .listing(kAbsent)
        .scratch(kAsSetUp)
        .runs_on(kDanglingLinksOnLinuxOnly),
    // The console is a pipe, and sprite.txt a link to it: a pipe has no identity that names a
    // file, so the run goes on, and the listing, which is no file, cannot be written.
    row("ListingLinksToAConsoleThatIsAPipe")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().link("sprite.txt", "/proc/self/fd/1").runs_under(kConsoleThroughAPipe))
        .fails_with(kErrorWriting)
        .listing(kAsSetUp)
        .scratch(kReversed)
        .runs_on({kLinux, "/proc/self/fd/1 and a shell pipe are Linux's"}),
    // Started with no standard input, output or error, the run must not give their
    // descriptors to its files: the console would be written into the listing.
    row("StandardDescriptorsClosed")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().runs_under({"/bin/sh", "-c", "exec \"$@\" <&- >&- 2>&-", "sh"}))
        .prints("", 0)
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed)
        .runs_on(kClosedDescriptorsOnLinuxOnly),
    // Too few descriptors for the bitmap and both own files: refused, touching nothing, a
    // listing the hold made removed again.
    row("FiveDescriptorsInAFreshFolder")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().fresh_folder().runs_under(kFiveDescriptors))
        .fails_with(kErrorOpening)
        .listing(kAbsent)
        .scratch(kAbsent)
        .runs_on(kClosedDescriptorsOnLinuxOnly),
    row("FiveDescriptorsBesidePriorOutputs")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().runs_under(kFiveDescriptors))
        .fails_with(kErrorOpening)
        .listing(kPrior)
        .scratch(kPrior)
        .runs_on(kClosedDescriptorsOnLinuxOnly),
    // A file system that cannot lock shows no other run: the run converts there. A lock that
    // another run holds is refused, touching nothing.
    row("NoLocksOnTheFileSystem")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().runs_under(with_listing_lock_failing("ENOLCK")))
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed)
        .runs_on(kStraceOnLinuxOnly),
    row("LocksNotSupportedByTheFileSystem")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().runs_under(with_listing_lock_failing("EOPNOTSUPP")))
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed)
        .runs_on(kStraceOnLinuxOnly),
    row("LockKindUnknownToTheFileSystem")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().runs_under(with_listing_lock_failing("EINVAL")))
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed)
        .runs_on(kStraceOnLinuxOnly),
    row("ListingLockedByAnotherRun")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().runs_under(with_listing_lock_failing("EAGAIN")))
        .fails_with(kErrorOpening)
        .listing(kPrior)
        .scratch(kPrior)
        .runs_on(kStraceOnLinuxOnly),
    // An interrupted read is made again, not taken for the end of the file.
    row("ReadInterruptedDuringTheCopy")
        .input(raw(kEightRowsBitmap))
        .set_up(
            Setup().runs_under(under_strace("read", kInputName, "inject=read:error=EINTR:when=2")))
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed)
        .runs_on(kStraceOnLinuxOnly),
    // A header read that fails is no file too short for a bitmap: the scratch file's message,
    // and the scratch file as it was.
    row("HeaderReadFails")
        .input(raw(kEightRowsBitmap))
        .set_up(
            Setup().runs_under(under_strace("read", kInputName, "inject=read:error=EIO:when=1")))
        .fails_with(kScratchFailure)
        .listing(kEmpty)
        .scratch(kPrior)
        .runs_on(kStraceOnLinuxOnly),
    // The copy is cut after its first 1024 bytes, which hold every row, and the close of the
    // scratch file succeeds: only the copy's own result tells that it is not whole.
    row("ScratchCutAfterItsRows")
        .input(raw(kRowsFarPastTheColourTable))
        .set_up(Setup().fresh_folder().file_size_limit(kClusterSize / 2))
        .fails_with(kScratchFailure)
        .listing(kEmpty)
        .scratch(bytes(reference_reversal(kRowsFarPastTheColourTable).substr(0, 1024)))
        .runs_on(kSignalsOnLinuxOnly),
    // A wildcard names no file, even where a file system would open the first match.
    row("WildcardMatchingTheListing")
        .input(named("sprite.txt", kEightRowsBitmap))
        .arguments(kWildcardForListing)
        .set_up(kPriorOutputs)
        .fails_with(kErrorOpening)
        .listing(kInput)
        .scratch(kPrior)
        .dos_drive(DosDrive::fat_image),
    row("WildcardMatchingBothOwnFiles")
        .input(named("sprite.txt", kEightRowsBitmap))
        .arguments(kWildcardForOwnFiles)
        .set_up(kPriorOutputs)
        .fails_with(kErrorOpening)
        .listing(kInput)
        .scratch(kPrior)
        .dos_drive(DosDrive::fat_image),
    row("WildcardMatchingTheScratchFile")
        .input(named("sprite.tmp", kEightRowsBitmap))
        .arguments(kWildcardForScratch)
        .set_up(kPriorOutputs)
        .fails_with(kErrorOpening)
        .listing(kPrior)
        .scratch(kInput)
        .dos_drive(DosDrive::fat_image),
    row("WildcardMatchingABitmap")
        .input(raw(kEightRowsBitmap))
        .arguments(kWildcardForInput)
        .set_up(kPriorOutputs)
        .fails_with(kErrorOpening)
        .listing(kPrior)
        .scratch(kPrior)
        .dos_drive(DosDrive::fat_image),
    row("WildcardStarMatchingABitmap")
        .input(raw(kEightRowsBitmap))
        .arguments(kWildcardStarForInput)
        .set_up(kPriorOutputs)
        .fails_with(kErrorOpening)
        .listing(kPrior)
        .scratch(kPrior)
        .dos_drive(DosDrive::fat_image),
    // One file under two drive letters is still one file; another file there converts.
    row("ListingThroughASecondDriveLetter")
        .input(named("sprite.txt", kEightRowsBitmap))
        .arguments(kListingOnSecondLetter)
        .set_up(kPriorOutputs)
        .fails_with(kErrorOpening)
        .listing(kInput)
        .scratch(kPrior)
        .runs_on(kSecondLetterInDosBoxOnly)
        .dos_drive(DosDrive::second_letter),
    row("ScratchThroughASecondDriveLetter")
        .input(named("sprite.tmp", kEightRowsBitmap))
        .arguments(kScratchOnSecondLetter)
        .set_up(kPriorOutputs)
        .fails_with(kErrorOpening)
        .listing(kPrior)
        .scratch(kInput)
        .runs_on(kSecondLetterInDosBoxOnly)
        .dos_drive(DosDrive::second_letter),
    row("BitmapThroughASecondDriveLetter")
        .input(raw(kEightRowsBitmap))
        .arguments(kInputOnSecondLetter)
        .set_up(kPriorOutputs)
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed)
        .runs_on(kSecondLetterInDosBoxOnly)
        .dos_drive(DosDrive::second_letter),
    // Where DOS cannot compare the bytes (too few file handles), it refuses rather than risk
    // the file.
    row("ListingThroughASecondDriveLetterWithTwoFreeHandles")
        .input(named("sprite.txt", kEightRowsBitmap))
        .arguments(kListingOnSecondLetter)
        .set_up(Setup().dos_variable("BITLOOM_DOS_FREE_HANDLES", "2"))
        .fails_with(kErrorOpening)
        .listing(kInput)
        .scratch(kPrior)
        .runs_on(
            {kDosBox,
             "two drive letters for one folder are a DOSBox mount, few handles a DOS launcher"})
        .dos_drive(DosDrive::second_letter),
    // A byte-for-byte copy of the bitmap as the listing is another file where keys tell
    // files apart, whatever its date. DOSBox and DOSBox-X give no key (their table of open
    // files shows no directory entry), so there a file of the bitmap's length and bytes counts
    // as the bitmap, whatever its date, which refuses a run and loses nothing; a file's date
    // is no part of the rule, since views of one file keep it in steps of their own.
    row("ListingIsACopyOfTheBitmapWithItsStamp")
        .input(raw(kThirtyTwoRowsBitmap))
        .set_up(listing_copy(0))
        .succeeds()
        .listing(bytes(kThirtyTwoRowsListing))
        .scratch(kReversed)
        .runs_on(kKeyedFiles),
    row("ListingIsACopyDatedADayLater")
        .input(raw(kThirtyTwoRowsBitmap))
        .set_up(listing_copy(kADay))
        .succeeds()
        .listing(bytes(kThirtyTwoRowsListing))
        .scratch(kReversed)
        .runs_on(kKeyedFiles),
    row("ListingIsACopyTwoSecondsLater")
        .input(raw(kThirtyTwoRowsBitmap))
        .set_up(listing_copy(2))
        .succeeds()
        .listing(bytes(kThirtyTwoRowsListing))
        .scratch(kReversed)
        .runs_on(kKeyedFiles),
    row("ListingIsACopyOfTheBitmapWithItsStampWithoutKeys")
        .input(raw(kThirtyTwoRowsBitmap))
        .set_up(listing_copy(0))
        .fails_with(kErrorOpening)
        .listing(bytes(kThirtyTwoRowsBitmap))
        .scratch(kPrior)
        .runs_on(kNoKeysInDosBoxes),
    row("ListingIsACopyDatedADayLaterWithoutKeys")
        .input(raw(kThirtyTwoRowsBitmap))
        .set_up(listing_copy(kADay))
        .fails_with(kErrorOpening)
        .listing(bytes(kThirtyTwoRowsBitmap))
        .scratch(kPrior)
        .runs_on(kNoKeysInDosBoxes),
    // A date past a 32-bit time_t is a date like any other: a 32-bit Linux program built
    // without 64-bit times cannot fstat these files.
    row("FilesDatedAfter2038")
        .input(raw(kThirtyTwoRowsBitmap))
        .set_up(files_dated_after_2038())
        .succeeds()
        .listing(bytes(kThirtyTwoRowsListing))
        .scratch(kReversed),
    // Nor is a scratch file past 2 GiB left by an earlier run: a 32-bit Linux program built
    // without 64-bit file offsets cannot open it.
    row("ScratchLeftOver2GiB")
        .input(raw(kThirtyTwoRowsBitmap))
        .set_up(Setup().length("sprite.tmp", kThreeGiB))
        .succeeds()
        .listing(bytes(kThirtyTwoRowsListing))
        .scratch(kReversed)
        .runs_on(kSparseFilesOnTheHost),
    // Nor is a bitmap past 2 GiB, which such a program cannot open either: one with no
    // signature is refused before it is copied. It lies in a folder of its own, whose files
    // the harness does not read back.
    row("BitmapPast2GiB")
        .arguments(kBitmapPast2GiBArgument)
        .set_up(Setup()
                    .folder("large")
                    .file("large/past-2-gib.bmp", "no bitmap")
                    .length("large/past-2-gib.bmp", kThreeGiB))
        .fails_with(kInvalidFormat)
        .listing(kEmpty)
        .scratch(kPrior)
        .runs_on(kSparseFilesOnTheHost),
    row("ListingDiffersAtByte0")
        .input(raw(kThirtyTwoRowsBitmap))
        .set_up(listing_copy(0, 0))
        .succeeds()
        .listing(bytes(kThirtyTwoRowsListing))
        .scratch(kReversed),
    row("ListingDiffersAtByte5")
        .input(raw(kThirtyTwoRowsBitmap))
        .set_up(listing_copy(0, 5))
        .succeeds()
        .listing(bytes(kThirtyTwoRowsListing))
        .scratch(kReversed),
    row("ListingDiffersAtByte128")
        .input(raw(kThirtyTwoRowsBitmap))
        .set_up(listing_copy(0, 128))
        .succeeds()
        .listing(bytes(kThirtyTwoRowsListing))
        .scratch(kReversed),
    row("ListingDiffersAtByte140")
        .input(raw(kThirtyTwoRowsBitmap))
        .set_up(listing_copy(0, 140))
        .succeeds()
        .listing(bytes(kThirtyTwoRowsListing))
        .scratch(kReversed),
    // The bitmap takes the one free handle, so the bytes cannot be compared.
    row("NearCopyWithOneFreeHandle")
        .input(raw(kThirtyTwoRowsBitmap))
        .set_up(listing_copy(0, 140).dos_variable("BITLOOM_DOS_FREE_HANDLES", "1"))
        .fails_with(kErrorOpening)
        .listing(bytes(differing_at(140)))
        .scratch(kPrior)
        .runs_on(kHandlesOnDosOnly),
    row("NearCopyWithTwoFreeHandles")
        .input(raw(kThirtyTwoRowsBitmap))
        .set_up(listing_copy(0, 140).dos_variable("BITLOOM_DOS_FREE_HANDLES", "2"))
        .succeeds()
        .listing(bytes(kThirtyTwoRowsListing))
        .scratch(kReversed)
        .runs_on(kHandlesOnDosOnly),
    row("TextFile")
        .input(raw("just some text\n"))
        .set_up(kPriorOutputs)
        .fails_with(kInvalidFormat)
        .listing(kEmpty)
        .scratch(kPrior),
    row("SwappedSignature")
        .input(raw("MB" + kHeader.substr(2)))
        .set_up(kPriorOutputs)
        .fails_with(kInvalidFormat)
        .listing(kEmpty)
        .scratch(kPrior),
    row("EmptyFile")
        .input(raw(""))
        .set_up(kPriorOutputs)
        .fails_with(kInvalidFormat)
        .listing(kEmpty)
        .scratch(kPrior),
    row("OneByteFile")
        .input(raw("B"))
        .set_up(kPriorOutputs)
        .fails_with(kInvalidFormat)
        .listing(kEmpty)
        .scratch(kPrior),
    row("ScratchCannotBeOpened")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().folder("sprite.tmp"))
        .fails_with(kScratchFailure)
        .listing(kEmpty)
        .scratch(kAsSetUp)
        .dos_drive(DosDrive::fat_image),
    // A FIFO would block the open for ever; it is a file that cannot be created.
    row("ScratchIsAFifo")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().fifo("sprite.tmp"))
        .fails_with(kScratchFailure)
        .listing(kEmpty)
        .scratch(kAsSetUp)
        .runs_on(kHostFifos),
    row("ScratchLinksToAFifo")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().fifo("fifo").link("sprite.tmp", "fifo"))
        .fails_with(kScratchFailure)
        .listing(kEmpty)
        .scratch(kAsSetUp)
        .runs_on(kHostFifos),
    row("ScratchDiskFull")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().link("sprite.tmp", "/dev/full"))
        .fails_with(kScratchFailure)
        .listing(kEmpty)
        .scratch(kAsSetUp)
        .runs_on(kNoHostDevicesOnDos),
    // What fits of the copy is written, and the run still fails. On DOS the copy is not begun
    // (ScratchDoesNotFit below).
    row("ScratchRunsOutOfRoom")
        .input(raw(kScratchOverACluster))
        .set_up(kRoomForOneCluster)
        .fails_with(kScratchFailure)
        .listing(kEmpty)
        .scratch(bytes(reference_reversal(kScratchOverACluster).substr(0, 2048)))
        .runs_on(kRoomOnLinuxOnly),
    row("SignatureOnly")
        .input(raw("BM"))
        .set_up(kPriorOutputs)
        .fails_with(kInvalidFormat)
        .listing(kEmpty)
        .scratch(bytes("BM")),
    row("HeaderCutBeforeHeight")
        .input(raw(kHeader.substr(0, 23)))
        .set_up(kPriorOutputs)
        .fails_with(kInvalidFormat)
        .listing(kEmpty)
        .scratch(kReversed),
    row("RowsPastTheEnd")
        .input(raw(sprite_bitmap(kEightRows, 8, 24)))
        .set_up(kPriorOutputs)
        .fails_with(kInvalidFormat)
        .listing(kEmpty)
        .scratch(kReversed),
    // Rows must lie between the pixel-data offset and the end of the file: header and colour
    // table bytes are never listed as rows.
    row("HeaderWithoutRows")
        .input(raw(cut(kEightRowsBitmap, 32)))
        .set_up(kPriorOutputs)
        .fails_with(kInvalidFormat)
        .listing(kEmpty)
        .scratch(kReversed),
    row("HeightBeyondTheRows")
        .input(raw(sprite_bitmap(kEightRows, 8, 23)))
        .set_up(kPriorOutputs)
        .fails_with(kInvalidFormat)
        .listing(kEmpty)
        .scratch(kReversed),
    row("SixteenRowsCutByEight")
        .input(raw(cut(sprite_bitmap(rows_of(std::vector<std::uint8_t>(16, 0x3C))), 32)))
        .set_up(kPriorOutputs)
        .fails_with(kInvalidFormat)
        .listing(kEmpty)
        .scratch(kReversed),
    row("OneRowCutInsideTheHeader")
        .input(raw(sprite_bitmap(rows_of({0x3C})).substr(0, 60)))
        .set_up(kPriorOutputs)
        .fails_with(kInvalidFormat)
        .listing(kEmpty)
        .scratch(kReversed),
    row("RowsEndOneByteShort")
        .input(raw(cut(kEightRowsBitmap, 1)))
        .set_up(kPriorOutputs)
        .fails_with(kInvalidFormat)
        .listing(kEmpty)
        .scratch(kReversed),
    row("DataOffsetPastTheEnd")
        .input(raw(with_u32(kEightRowsBitmap, kDataOffsetField, 0xFFFFFFF0)))
        .set_up(kPriorOutputs)
        .fails_with(kInvalidFormat)
        .listing(kEmpty)
        .scratch(kReversed),
    row("Version5HeaderCutByARow")
        .input(raw(cut(kVersion5Bitmap, 4)))
        .set_up(kPriorOutputs)
        .fails_with(kInvalidFormat)
        .listing(kEmpty)
        .scratch(kReversed),
    row("Version5HeaderWithHeight30")
        .input(raw(sprite_bitmap_with_info(kEightRows, 124, 30)))
        .set_up(kPriorOutputs)
        .fails_with(kInvalidFormat)
        .listing(kEmpty)
        .scratch(kReversed),
    // Only the one layout the listing is made from converts; anything else is refused after
    // the scratch copy, like a wrong width. Real encoders' bitmaps of other layouts are
    // fixtures, each refused by the fixtures' own driver.
    row("FourBitsPerPixel")
        .input(raw(with_u16(kEightRowsBitmap, kBitsPerPixelField, 4)))
        .set_up(kPriorOutputs)
        .fails_with(kInvalidFormat)
        .listing(kEmpty)
        .scratch(kReversed),
    row("TwoPlanes")
        .input(raw(with_u16(kEightRowsBitmap, kPlanesField, 2)))
        .set_up(kPriorOutputs)
        .fails_with(kInvalidFormat)
        .listing(kEmpty)
        .scratch(kReversed),
    row("RunLengthCompressed")
        .input(raw(with_u32(kEightRowsBitmap, kCompressionField, 1)))
        .set_up(kPriorOutputs)
        .fails_with(kInvalidFormat)
        .listing(kEmpty)
        .scratch(kReversed),
    row("BitFieldsCompressed")
        .input(raw(with_u32(kEightRowsBitmap, kCompressionField, 3)))
        .set_up(kPriorOutputs)
        .fails_with(kInvalidFormat)
        .listing(kEmpty)
        .scratch(kReversed),
    row("InfoHeaderSizeZero")
        .input(raw(with_u32(kEightRowsBitmap, kInfoSizeField, 0)))
        .set_up(kPriorOutputs)
        .fails_with(kInvalidFormat)
        .listing(kEmpty)
        .scratch(kReversed),
    // Its data offset lies past a table of three entries: only the count refuses it.
    row("ThreeColoursUsed")
        .input(raw(with_u32(with_u32(kEightRowsBitmap, kColoursUsedField, 3), kDataOffsetField, 66)
                       .insert(62, 4, '\0')))
        .set_up(kPriorOutputs)
        .fails_with(kInvalidFormat)
        .listing(kEmpty)
        .scratch(kReversed),
    row("DataOffsetInsideTheColourTable")
        .input(raw(with_u32(kEightRowsBitmap, kDataOffsetField, 58)))
        .set_up(kPriorOutputs)
        .fails_with(kInvalidFormat)
        .listing(kEmpty)
        .scratch(kReversed),
    row("ThreeBytesAfterTheRows")
        .input(raw(kEightRowsBitmap + bytes_after_the_rows(3)))
        .set_up(kPriorOutputs)
        .fails_with(kInvalidFormat)
        .listing(kEmpty)
        .scratch(kReversed),
    // A height of 40000, all of its rows there, is still taller than a sprite can be; it once
    // listed 7232 of them.
    row("TallerThanTheTallestSpriteWithAllItsRows")
        .input(raw(kHeightOf40000))
        .set_up(kPriorOutputs)
        .fails_with(kInvalidFormat)
        .listing(kEmpty)
        .scratch(kReversed),
    row("ListingDiskFull")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().link("sprite.txt", "/dev/full"))
        .fails_with(kErrorWriting)
        .listing(kAsSetUp)
        .scratch(kReversed)
        .runs_on(kNoHostDevicesOnDos),
    // On DOS neither file is begun (ListingDoesNotFitBesideTheScratchFile below).
    row("ListingRunsOutOfRoom")
        .input(raw(kListingOverACluster))
        .set_up(kRoomForTwoClusters)
        .fails_with(kErrorWriting)
        .listing(bytes(repeated("\t.db %11000011\r\n", 128)))
        .scratch(kReversed)
        .runs_on(kRoomOnLinuxOnly),
    // A line written in part is a failed line.
    row("ListingRunsOutOfRoomInsideALine")
        .input(raw(kListingFillingMidLine))
        .set_up(kRoomForTwoClusters)
        .fails_with(kErrorWriting)
        .listing(bytes(repeated("\t.db %11000011\r\n", 127) + "\t.db %111000011\r"))
        .scratch(kReversed)
        .runs_on(kRoomOnLinuxOnly),
    row("ListingIsAFifo")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().fifo("sprite.txt"))
        .fails_with(kErrorWriting)
        .listing(kAsSetUp)
        .scratch(kReversed)
        .runs_on(kHostFifos),
    row("ListingLinksToAFifo")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().fifo("fifo").link("sprite.txt", "fifo"))
        .fails_with(kErrorWriting)
        .listing(kAsSetUp)
        .scratch(kReversed)
        .runs_on(kHostFifos),
    // A device that keeps nothing would make every write succeed and the listing vanish.
    row("ListingIsDevNull")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().link("sprite.txt", "/dev/null"))
        .fails_with(kErrorWriting)
        .listing(kAsSetUp)
        .scratch(kReversed)
        .runs_on(kNoHostDevicesOnDos),
    // A large listing into a FIFO would wait for a reader for ever.
    row("TallestListingIsAFifo")
        .input(raw(kTallestSprite))
        .set_up(Setup().fifo("sprite.txt"))
        .fails_with(kErrorWriting)
        .listing(kAsSetUp)
        .scratch(kReversed)
        .runs_on(kHostFifos),
    // A write that meets a file-size limit is a failed write, reported, not the end of the
    // program.
    row("ListingBeyondAFileSizeLimit")
        .input(raw(kListingOverACluster))
        .set_up(Setup().file_size_limit(kClusterSize, true))
        .fails_with(kErrorWriting)
        .listing(bytes(repeated("\t.db %11000011\r\n", 128)))
        .scratch(kReversed)
        .runs_on(kSignalsOnLinuxOnly),
    // A real DOS kernel refuses to create over a read-only, hidden or system file, and so does
    // Bitloom where DOSBox and DOSBox-X would let the create through: the file keeps its bytes.
    row("ListingReadOnlyAttribute")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().dos_variable("BITLOOM_DOS_READ_ONLY", "SPRITE.TXT"))
        .fails_with(kErrorWriting)
        .listing(kPrior)
        .scratch(kReversed)
        .runs_on(kAttributesOnDos),
    row("ListingHiddenAttribute")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().dos_variable("BITLOOM_DOS_HIDDEN", "SPRITE.TXT"))
        .fails_with(kErrorWriting)
        .listing(kPrior)
        .scratch(kReversed)
        .runs_on(kAttributesOnDos),
    row("ListingSystemAttribute")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().dos_variable("BITLOOM_DOS_SYSTEM", "SPRITE.TXT"))
        .fails_with(kErrorWriting)
        .listing(kPrior)
        .scratch(kReversed)
        .runs_on(kAttributesOnDos),
    row("ScratchReadOnlyAttribute")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().dos_variable("BITLOOM_DOS_READ_ONLY", "SPRITE.TMP"))
        .fails_with(kScratchFailure)
        .listing(kEmpty)
        .scratch(kPrior)
        .runs_on(kAttributesOnDos),
    row("ScratchHiddenAttribute")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().dos_variable("BITLOOM_DOS_HIDDEN", "SPRITE.TMP"))
        .fails_with(kScratchFailure)
        .listing(kEmpty)
        .scratch(kPrior)
        .runs_on(kAttributesOnDos),
    row("ScratchSystemAttribute")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().dos_variable("BITLOOM_DOS_SYSTEM", "SPRITE.TMP"))
        .fails_with(kScratchFailure)
        .listing(kEmpty)
        .scratch(kPrior)
        .runs_on(kAttributesOnDos),
    // A hidden sprite.txt is still found as the listing when it is named as the bitmap; with no
    // sprite.tmp beside it, nothing else refuses it.
    row("BitmapIsAHiddenListing")
        .input(named("sprite.txt", kEightRowsBitmap))
        .arguments(kListingArgument)
        .set_up(Setup().fresh_folder().dos_variable("BITLOOM_DOS_HIDDEN", "SPRITE.TXT"))
        .fails_with(kErrorOpening)
        .listing(kInput)
        .scratch(kAbsent)
        .runs_on(kAttributesOnDos),
    // DOS counts the room on the disk before it writes either file, in whole clusters, and ends
    // with the message of the step that would not fit: DOSBox 0.74 reports a write into a file
    // that got no cluster as done, and writes its bytes over the directory, the user's files'
    // entries among them. The clusters that truncating the old files frees are counted only
    // where DOS really frees them.
    row("ScratchOnAFullDisk")
        .input(raw(kEightRowsBitmap))
        .set_up(user_files_with_free_clusters("0"))
        .fails_with(kScratchFailure)
        .listing(kEmpty)
        .scratch(kAbsent)
        .runs_on(kFullImageOnDos),
    row("ScratchDoesNotFit")
        .input(raw(kScratchOverACluster))
        .set_up(kRoomForOneCluster)
        .fails_with(kScratchFailure)
        .listing(kEmpty)
        .scratch(kAbsent)
        .runs_on(kFullImageOnDos),
    row("ListingDoesNotFitBesideTheScratchFile")
        .input(raw(kEightRowsBitmap))
        .set_up(user_files_with_free_clusters("1"))
        .fails_with(kErrorWriting)
        .listing(kEmpty)
        .scratch(kAbsent)
        .runs_on(kFullImageOnDos),
    row("BothFilesFitTheLastTwoClusters")
        .input(raw(kEightRowsBitmap))
        .set_up(kRoomForTwoClusters)
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed)
        .runs_on(kFullImageOnDos),
    row("FullDiskWithTheOldFilesClusters")
        .input(raw(kEightRowsBitmap))
        .set_up(kPriorOutputsWithNoRoom)
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed)
        .runs_on(
            {kFreeDos,
             "a DOS kernel frees the clusters of a file it truncates; DOSBox 0.74 keeps them"}),
    row("FullDiskWithTheOldFilesClustersKeptByDosBox")
        .input(raw(kEightRowsBitmap))
        .set_up(kPriorOutputsWithNoRoom)
        .fails_with(kScratchFailure)
        .listing(kEmpty)
        .scratch(kPrior)
        .runs_on({kDosBox, "DOSBox 0.74 keeps the clusters of a file it truncates"}),
    // DOSBox-X does not give back all of the old files' clusters at once: the room counted
    // there falls short of the listing, where FreeDOS converts, and the run ends before it
    // writes either file.
    row("FullDiskWithTheOldFilesClustersNotYetFreedByDosBoxX")
        .input(raw(kEightRowsBitmap))
        .set_up(kPriorOutputsWithNoRoom)
        .fails_with(kErrorWriting)
        .listing(kEmpty)
        .scratch(kPrior)
        .runs_on(
            {kDosBoxX, "DOSBox-X gives a truncated file's clusters back later than a DOS kernel"}),
    // DOSBox 0.74's FAT driver takes a cluster more than a file needs when a write ends on a
    // cluster's end; the next file, given none, is written over the root directory and its
    // notes. So a file is counted with that cluster where it ends on one, on every DOS.
    row("ExactRoomCountedOn360KFloppy")
        .input(raw(kSpriteOf1024Bytes))
        .set_up(floppy_with_notes("360", "2"))
        .fails_with(kErrorWriting)
        .listing(kEmpty)
        .scratch(kAbsent)
        .runs_on(kFullImageOnDos),
    row("SpareClusterOn360KFloppy")
        .input(raw(kSpriteOf1024Bytes))
        .set_up(floppy_with_notes("360", "3"))
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed)
        .runs_on(kFullImageOnDos),
    row("ExactRoomCountedOn720KFloppy")
        .input(raw(kSpriteOf1024Bytes))
        .set_up(floppy_with_notes("720", "2"))
        .fails_with(kErrorWriting)
        .listing(kEmpty)
        .scratch(kAbsent)
        .runs_on(kFullImageOnDos),
    row("SpareClusterOn720KFloppy")
        .input(raw(kSpriteOf1024Bytes))
        .set_up(floppy_with_notes("720", "3"))
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed)
        .runs_on(kFullImageOnDos),
    row("ExactRoomCountedOn1440KFloppy")
        .input(raw(kSpriteOf1024Bytes))
        .set_up(floppy_with_notes("1440", "3"))
        .fails_with(kErrorWriting)
        .listing(kEmpty)
        .scratch(kAbsent)
        .runs_on(kFullImageOnDos),
    row("SpareClusterOn1440KFloppy")
        .input(raw(kSpriteOf1024Bytes))
        .set_up(floppy_with_notes("1440", "4"))
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed)
        .runs_on(kFullImageOnDos),
    // A FAT32 root directory is a chain of clusters like any other directory: a new file's
    // entry may take one more.
    row("RootDirectoryThatMustGrowOnFat32")
        .input(raw(kEightRowsBitmap))
        .set_up(fat32_with_a_full_root("2"))
        .fails_with(kErrorWriting)
        .listing(kEmpty)
        .scratch(kAbsent)
        .runs_on(kFat32OnKernelOnly),
    row("RootDirectoryThatMayGrowOnFat32")
        .input(raw(kEightRowsBitmap))
        .set_up(fat32_with_a_full_root("3"))
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed)
        .runs_on(kFat32OnKernelOnly),
    row("ExactRoomCountedOnFat16Of2KiBClusters")
        .input(raw(kSpriteOf2048Bytes))
        .set_up(fat16_with_notes("2", "2"))
        .fails_with(kErrorWriting)
        .listing(kEmpty)
        .scratch(kAbsent)
        .runs_on(kHardDiskImageInDosBoxOnly),
    row("SpareClusterOnFat16Of2KiBClusters")
        .input(raw(kSpriteOf2048Bytes))
        .set_up(fat16_with_notes("2", "3"))
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed)
        .runs_on(kHardDiskImageInDosBoxOnly),
    row("ExactRoomCountedOnFat16Of32KiBClusters")
        .input(raw(kSpriteOf32KiB))
        .set_up(fat16_with_notes("32", "2"))
        .fails_with(kErrorWriting)
        .listing(kEmpty)
        .scratch(kAbsent)
        .runs_on(kHardDiskImageInDosBoxOnly),
    row("SpareClusterOnFat16Of32KiBClusters")
        .input(raw(kSpriteOf32KiB))
        .set_up(fat16_with_notes("32", "3"))
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed)
        .runs_on(kHardDiskImageInDosBoxOnly),
    // In a subdirectory a new file's entry may need a cluster more for the directory: with one
    // entry left in its last cluster, sprite.txt takes it and sprite.tmp's needs another, so
    // the two files need three clusters. With two free the run stops before writing either;
    // DOSBox 0.74 would write the listing over the root directory.
    row("NewDirectoryClusterCountedInASubdirectory")
        .input(raw(kEightRowsBitmap))
        .set_up(subdirectory_with_free_clusters("2"))
        .fails_with(kErrorWriting)
        .listing(kEmpty)
        .scratch(kAbsent)
        .runs_on(kFullImageOnDos),
    row("NewDirectoryClusterFitsInASubdirectory")
        .input(raw(kEightRowsBitmap))
        .set_up(subdirectory_with_free_clusters("3"))
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed)
        .runs_on(kFullImageOnDos),
    // The tallest sprite's file is 65,594 bytes, 58 past 64 KiB: a sprite.txt of its first 58
    // bytes, stamped alike, is another file, since a length is taken with all of its bits.
    row("ListingOfTheTallestSpritesFirst58Bytes")
        .input(raw(kTallestSprite))
        .set_up(Setup().prepared_by([](const fs::path &folder, const Case &row) {
            write_file(folder / "sprite.txt", row.file.bytes.substr(0, 58));
            fs::last_write_time(folder / "sprite.txt", fs::last_write_time(folder / kInputName));
        }))
        .succeeds()
        .listing(bytes(kTallestListing))
        .scratch(kReversed)
        .runs_on(kEverywhereAndInDosBoxX),
    // Where the commit of the console's file fails, as it may on a network drive, its length
    // tells nothing: with an own file there it cannot be told from the console's, and the run
    // is refused; with none, it converts.
    row("ConsoleIntoAnotherFileWhoseCommitFails")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup()
                    .file("out.txt", "")
                    .console_into("out.txt")
                    .dos_variable("BITLOOM_DOS_CONSOLE", ">OUT.TXT")
                    .dos_variable("BITLOOM_DOS_FAILING_COMMIT", "1"))
        .fails_with(kErrorOpening)
        .listing(kPrior)
        .scratch(kPrior)
        .runs_on(kFailingCommitInDosBoxOnly),
    row("ConsoleIntoAnotherFileWhoseCommitFailsInAFreshFolder")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup()
                    .fresh_folder()
                    .file("out.txt", "")
                    .console_into("out.txt")
                    .dos_variable("BITLOOM_DOS_CONSOLE", ">OUT.TXT")
                    .dos_variable("BITLOOM_DOS_FAILING_COMMIT", "1"))
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed)
        .runs_on(kFailingCommitInDosBoxOnly),
    // On a host folder DOSBox takes every write whole and drops the host's error when the file
    // is closed; the listing's length, read back after its close, shows that it is short.
    row("ListingOnAHostDiskThatFills")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup()
                    .fresh_folder()
                    .dos_variable("BITLOOM_DOS_HOST_DISK_KIB", "16")
                    .dos_variable("BITLOOM_DOS_HOST_FILLER_KIB", "8"))
        .fails_with(kErrorWriting)
        .listing(kEmpty)
        .scratch(kReversed)
        .runs_on(kHostDiskInDosBoxOnly),
    // DOSBox's `MOUNT -freesize` of 4 GB and more gives 0 free clusters of 127 sectors, which no
    // FAT drive has: such an answer tells nothing of the room, and the run converts.
    row("FreeSizeOf4096")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().dos_variable("BITLOOM_DOS_FREESIZE", "4096"))
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed)
        .runs_on(kFreeSizeInDosBoxOnly),
    row("FreeSizeOf8192")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().dos_variable("BITLOOM_DOS_FREESIZE", "8192"))
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed)
        .runs_on(kFreeSizeInDosBoxOnly),
    row("FreeSizeOf16384")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().dos_variable("BITLOOM_DOS_FREESIZE", "16384"))
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed)
        .runs_on(kFreeSizeInDosBoxOnly),
    // A listing that runs out of the host disk part way: DOSBox takes only some of a line.
    row("ListingRunsOutOfAHostDisk")
        .input(raw(kThousandRowSprite))
        .set_up(Setup().fresh_folder().dos_variable("BITLOOM_DOS_HOST_DISK_KIB", "16"))
        .fails_with(kErrorWriting)
        .listing(bytes(repeated("\t.db %11000011\r\n", 512)))
        .scratch(kReversed)
        .runs_on(kHostDiskInDosBoxOnly),
    // The critical error is answered "fail": the emptying of sprite.txt fails unseen and the
    // scratch file cannot be created. No prompt, no hang.
    row("DiskWriteProtected")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().dos_variable("BITLOOM_DOS_WRITE_PROTECTED", "1"))
        .fails_with(kScratchFailure)
        .listing(kPrior)
        .scratch(kPrior)
        .runs_on({kFreeDos,
                  "DOSBox 0.74 cannot write-protect a mount and never raises a critical error"}),
    // A disk that becomes write-protected part way through the listing: the write fails, every
    // file is closed while the program still answers DOS's critical errors, and the run ends
    // with no prompt. DOS stores the listing's length only when it is closed, so the
    // listing's directory entry still says it is empty.
    row("ListingWriteProtectedPartWay")
        .input(raw(kTallestSprite))
        .set_up(Setup().dos_variable("BITLOOM_FREEDOS_PROTECT_DURING_LISTING", "1"))
        .fails_with(kErrorWriting)
        .listing(kEmpty)
        .scratch(kReversed)
        .runs_on({kFreeDos,
                  "QEMU write-protects the floppy part way; DOSBox 0.74 raises no critical error"}),
    // Too little memory for the stack and the block ends the run before anything, banner
    // included; just enough converts.
    row("TooLittleMemory")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().dos_variable("BITLOOM_DOS_MEMORY_KIB", "12"))
        .prints("", 1)
        .listing(kPrior)
        .scratch(kPrior)
        .runs_on(kMemoryOnKernelOnly),
    row("JustEnoughMemory")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().dos_variable("BITLOOM_DOS_MEMORY_KIB", "32"))
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed)
        .runs_on(kMemoryOnKernelOnly),
    // Too old a processor gets the same line, before any instruction it lacks; a 386 converts.
    row("ProcessorIs8086")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().dos_variable("BITLOOM_DOSBOXX_CPU", "8086"))
        .prints(kTooOld, 1)
        .listing(kPrior)
        .scratch(kPrior)
        .runs_on(kProcessorInDosBoxXOnly),
    row("ProcessorIs286")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().dos_variable("BITLOOM_DOSBOXX_CPU", "286"))
        .prints(kTooOld, 1)
        .listing(kPrior)
        .scratch(kPrior)
        .runs_on(kProcessorInDosBoxXOnly),
    row("ProcessorIs386")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().dos_variable("BITLOOM_DOSBOXX_CPU", "386"))
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed)
        .runs_on(kProcessorInDosBoxXOnly),
    // Too old a DOS gets one line in place of the banner, and nothing is touched.
    row("DosTooOld")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().dos_variable("BITLOOM_DOS_VERSION", "2 11"))
        .prints(kTooOld, 1)
        .listing(kPrior)
        .scratch(kPrior)
        .runs_on(kDosBoxVersionOnly),
    // The edge of the version check: 3.30 and later run, 3.20 is too old.
    row("DosVersion320")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().dos_variable("BITLOOM_DOS_VERSION", "3 20"))
        .prints(kTooOld, 1)
        .listing(kPrior)
        .scratch(kPrior)
        .runs_on(kDosBoxVersionOnly),
    row("DosVersion330")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().dos_variable("BITLOOM_DOS_VERSION", "3 30"))
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed)
        .runs_on(kDosBoxVersionOnly),
    row("DosVersion331")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().dos_variable("BITLOOM_DOS_VERSION", "3 31"))
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed)
        .runs_on(kDosBoxVersionOnly),
    // The listing that cannot be emptied keeps its bytes, and the run does not succeed.
    row("ListingReadOnly")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().modes("sprite.txt", kReadOnly).unprivileged())
        .fails_with(kErrorWriting)
        .listing(kPrior)
        .scratch(kReversed)
        .runs_on(kFileModesOnLinuxOnly),
    row("ScratchCannotBeReadBack")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().modes("sprite.tmp", fs::perms::owner_write).unprivileged())
        .fails_with(kScratchFailure)
        .listing(kEmpty)
        .scratch(kReversed)
        .runs_on(kFileModesOnLinuxOnly),
    // Each failure is found where it happens, before a later test could mask it.
    row("WideBitmapWithScratchDiskFull")
        .input(from_fixture("wide-imagemagick.bmp"))
        .set_up(Setup().link("sprite.tmp", "/dev/full"))
        .fails_with(kScratchFailure)
        .listing(kEmpty)
        .scratch(kAsSetUp)
        .runs_on(kNoHostDevicesOnDos),
    row("RowsPastTheEndWithListingAFolder")
        .input(raw(sprite_bitmap(kEightRows, 8, 24)))
        .set_up(Setup().folder("sprite.txt"))
        .fails_with(kInvalidFormat)
        .listing(kAsSetUp)
        .scratch(kReversed),
    row("ListingIsAFolder")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().folder("sprite.txt"))
        .fails_with(kErrorWriting)
        .listing(kAsSetUp)
        .scratch(kReversed)
        .dos_drive(DosDrive::fat_image),
    // No line to write, so only the failed create tells.
    row("ListingIsAFolderWithHeightZero")
        .input(raw(kHeader))
        .set_up(Setup().folder("sprite.txt"))
        .fails_with(kErrorWriting)
        .listing(kAsSetUp)
        .scratch(kReversed),
    // Complete runs.
    row("EightByEight")
        .input(raw(kEightRowsBitmap))
        .set_up(kPriorOutputs)
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed),
    row("BitmapOnStandardInput")
        .input(raw(kEightRowsBitmap))
        .arguments(kStdinArgument)
        .set_up(Setup().standard_input(StandardInput::file))
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed)
        .runs_on(kStdinOnLinuxOnly),
    row("ExtraArgumentsIgnored")
        .input(raw(kEightRowsBitmap))
        .arguments(kExtraArguments)
        .set_up(kFreshFolder)
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed),
    row("TabBetweenArguments")
        .input(raw(kEightRowsBitmap))
        .arguments(kTabBetweenArguments)
        .set_up(kFreshFolder)
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed)
        .runs_on(kTabsOnDosOnly),
    row("TabBeforeTheArgument")
        .input(raw(kEightRowsBitmap))
        .arguments(kTabBeforeArgument)
        .set_up(kFreshFolder)
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed)
        .runs_on(kTabsOnDosOnly),
    // A name that begins like an own file's is another file.
    row("BitmapNamedLikeTheListingWithoutExtension")
        .input(named("sprite", kEightRowsBitmap))
        .arguments(kListingNameWithoutExtension)
        .set_up(kPriorOutputs)
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed),
    // The program clears the upper half of ESP that an earlier one left set.
    row("EspLeftSetByAnEarlierProgram")
        .input(raw(kEightRowsBitmap))
        .set_up(Setup().dos_variable("BITLOOM_DOS_ESP_LEFT_SET", "1"))
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed)
        .runs_on({kDos, "a DOS program's start-up"}),
    row("Version5Header")
        .input(raw(kVersion5Bitmap))
        .set_up(kPriorOutputs)
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed),
    row("HeightZero")
        .input(raw(kHeader))
        .set_up(kPriorOutputs)
        .succeeds()
        .listing(kEmpty)
        .scratch(kReversed),
    // A colour table of one entry, as one editor writes for a sprite of one colour.
    row("OneColourTable")
        .input(raw(with_one_colour(kEightRowsBitmap)))
        .set_up(kPriorOutputs)
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed),
    // An even number of bytes after the rows (a colour profile) is skipped.
    row("TwoBytesAfterTheRows")
        .input(raw(kEightRowsBitmap + bytes_after_the_rows(2)))
        .set_up(kPriorOutputs)
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed),
    row("FourBytesAfterTheRows")
        .input(raw(kEightRowsBitmap + bytes_after_the_rows(4)))
        .set_up(kPriorOutputs)
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed),
    row("ProfileAfterTheRows")
        .input(raw(kEightRowsBitmap + bytes_after_the_rows(512)))
        .set_up(kPriorOutputs)
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed),
    row("TallestSpriteBeforeManyBytes")
        .input(raw(kTallestSpriteBeforeManyBytes))
        .set_up(kPriorOutputs)
        .succeeds()
        .listing(bytes(kTallestListing))
        .scratch(kReversed),
    // Refused since the layout is checked: these once converted, to a listing of header bytes
    // or of no rows at all, or to one that dropped a width's high half.
    row("DataOffsetZero")
        .input(raw(with_u32(kEightRowsBitmap, kDataOffsetField, 0)))
        .set_up(kPriorOutputs)
        .fails_with(kInvalidFormat)
        .listing(kEmpty)
        .scratch(kReversed),
    row("DataOffsetPastTheEndWithHeightZero")
        .input(raw(with_u32(sprite_bitmap(kEightRows, 8, 0), kDataOffsetField, 0xFFFFFFF0)))
        .set_up(kPriorOutputs)
        .fails_with(kInvalidFormat)
        .listing(kEmpty)
        .scratch(kReversed),
    row("HeaderOnlyWithHeightZero")
        .input(raw(kHeader.substr(0, 24)))
        .set_up(kPriorOutputs)
        .fails_with(kInvalidFormat)
        .listing(kEmpty)
        .scratch(kReversed),
    row("TopDownHeight")
        .input(raw(sprite_bitmap(kEightRows, 8, -8)))
        .set_up(kPriorOutputs)
        .fails_with(kInvalidFormat)
        .listing(kEmpty)
        .scratch(kReversed),
    row("HeightThatWrapsNegative")
        .input(raw(sprite_bitmap(kEightRows, 8, 16384)))
        .set_up(kPriorOutputs)
        .fails_with(kInvalidFormat)
        .listing(kEmpty)
        .scratch(kReversed),
    row("WidthWithHighHalfSet")
        .input(raw(sprite_bitmap(rows_of({0x3C}), 0x10008)))
        .set_up(kPriorOutputs)
        .fails_with(kInvalidFormat)
        .listing(kEmpty)
        .scratch(kReversed),
    row("PaddingBytesShow")
        .input(raw(
            sprite_bitmap({{0x00, 0x01}, {0x0F, 0xFF}, {0x00, 0x80}, {0x3C, 0x00, 0xAA, 0xAA}})))
        .set_up(kPriorOutputs)
        .succeeds()
        .listing(bytes("\t.db %111111111\r\n\t.db %11110000\r\n\t.db %1000000111111111\r\n"
                       "\t.db %11000011\r\n"))
        .scratch(kReversed),
    row("TallestSprite")
        .input(raw(kTallestSprite))
        .set_up(kPriorOutputs)
        .succeeds()
        .listing(bytes(kTallestListing))
        .scratch(kReversed),
    row("UnicodePath")
        .input(named(kUnicodeName, kEightRowsBitmap))
        .arguments(kUnicodeArgument)
        .set_up(kPriorOutputs)
        .succeeds()
        .listing(bytes(kEightRowsListing))
        .scratch(kReversed)
        .runs_on(Where{kLinux | kWindows | kWeb, "DOS names are 8.3 names in one code page"}),
    // One byte after the rows would pair each pixel byte with the wrong neighbour in the
    // scratch copy; it once gave a listing of padding bytes, and is refused.
    row("OddLength")
        .input(raw(sprite_bitmap({{0x3C, 0x81, 0x00, 0x00}}) + '\x00'))
        .set_up(kPriorOutputs)
        .fails_with(kInvalidFormat)
        .listing(kEmpty)
        .scratch(kReversed),
};

class Conversion : public testing::TestWithParam<Case> {};

TEST_P(Conversion, LeavesConsoleExitCodeAndFilesAsExpected) {
    run_case(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, Conversion, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &row) { return row.param.name; });

// A console that is a pipe nobody reads fails its writes; the run goes on and converts, and
// its own exit code is that of a success.
TEST(ConsoleThatNobodyReads, DoesNotStopTheRun) {
    if (target_system() != kLinux) {
        GTEST_SKIP() << "a shell pipeline of the host";
    }
    const ScratchDirectory folder;
    write_file(folder.path / kInputName, kEightRowsBitmap);
    // The whole target command, so that an emulator in front of the program runs it too.
    std::vector<std::string> command{"/bin/bash", "-c", "set -o pipefail; \"$@\" in.bmp | true",
                                     "bash"};
    for (const std::string &word : target_command()) {
        command.push_back(word);
    }
    const ProcessResult result = run_process(folder.path, command);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(read_file(folder.path / "sprite.txt"), kEightRowsListing);
}

// Swaps the entry `name` in a folder between the files `first` and `second` as fast as
// renames go, from a thread of its own, for as long as it lives.
class Flipper {
  public:
    Flipper(const fs::path &folder, const std::string &name, const std::string &first,
            const std::string &second)
        : thread_([this, folder, name, first, second] {
              for (bool to_second = false; running_; to_second = !to_second) {
                  fs::create_hard_link(folder / (to_second ? second : first), folder / "next");
                  fs::rename(folder / "next", folder / name);
              }
          }) {}
    ~Flipper() {
        running_ = false;
        thread_.join();
    }
    Flipper(const Flipper &) = delete;
    Flipper &operator=(const Flipper &) = delete;

  private:
    std::atomic<bool> running_{true};
    std::thread thread_;
};

// A run that ended either converted the file, and listed its sprite, or refused it.
void expect_converted_or_refused(const fs::path &folder, const ProcessResult &result, int run) {
    if (result.exit_code == 0) {
        EXPECT_EQ(read_file(folder / "sprite.txt"), kEightRowsListing) << "run " << run;
    } else {
        EXPECT_EQ(result.out, kBanner + std::string(kErrorOpening)) << "run " << run;
    }
}

// The bitmap's name changes between a regular file and a FIFO while the program runs: what it
// opens must be what it tested, so no run waits on the FIFO, and each either converts the
// file or refuses.
TEST(NameThatChanges, BetweenAFileAndAFifoNeverMakesARunWait) {
    if (target_system() != kLinux) {
        GTEST_SKIP() << "FIFOs are Linux files";
    }
    const ScratchDirectory folder;
    write_file(folder.path / "file", kEightRowsBitmap);
    replace_by_fifo(folder.path / "fifo");
    const Flipper flipper(folder.path, kInputName, "file", "fifo");
    constexpr int kRuns = 30;
    constexpr int kRunSeconds = 30;
    for (int run = 0; run < kRuns; ++run) {
        ChildSetup child;
        child.seconds = kRunSeconds;
        std::vector<std::string> command = target_command();
        command.emplace_back(kInputName);
        const ProcessResult result = run_process(folder.path, command, child);
        ASSERT_NE(result.exit_code, -1)
            << "run " << run << " did not end in " << kRunSeconds << " s";
        expect_converted_or_refused(folder.path, result, run);
    }
}

// The command that runs, under wine, the Windows build's hold-own-files, beside the program.
std::vector<std::string> hold_own_files_command() {
    const std::vector<std::string> command = target_command();
    return {command.front(),
            (fs::path(command.back()).parent_path() / "hold-own-files.exe").string()};
}

// Under wine: hold-own-files run in a folder, where it takes hold of the folder's own files as
// a run does and keeps them until its standard input ends, so that a run started meanwhile
// certainly meets another run that holds them. It says "held" once it holds them, or why not.
struct HoldingRun : PipedChild {
    explicit HoldingRun(const fs::path &folder) : PipedChild(folder, hold_own_files_command()) {}
};

// A run refused for its files being held: its message, and both files as they were, the
// scratch file holding `prior_scratch`.
void expect_refused_untouched(const fs::path &folder, const ProcessResult &result,
                              const std::string &prior_scratch) {
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, console_text(kBanner + std::string(kErrorOpening)));
    EXPECT_EQ(read_file(folder / "sprite.txt"), kPriorListing);
    EXPECT_EQ(read_file(folder / "sprite.tmp"), prior_scratch);
}

// A run that converted the eight rows' bitmap: its listing, and its word-reversed copy.
void expect_converted(const fs::path &folder, const ProcessResult &result) {
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(read_file(folder / "sprite.txt"), kEightRowsListing);
    EXPECT_EQ(read_file(folder / "sprite.tmp"), reference_reversal(kEightRowsBitmap));
}

// A second run in a folder where another run holds the own files is refused at once: it never
// waits, and touches neither file. Once the first has ended, the same run converts.
TEST(TwoRunsAtOnce, TheSecondIsRefusedAtOnceAndTouchesNothing) {
    if (target_system() != kWindows) {
        GTEST_SKIP() << "the first run is a Windows program of the build's own, under wine";
    }
    const ScratchDirectory folder;
    const std::string prior_scratch = "an earlier run's scratch file";
    write_file(folder.path / kInputName, kEightRowsBitmap);
    write_file(folder.path / "sprite.txt", kPriorListing);
    write_file(folder.path / "sprite.tmp", prior_scratch);
    std::vector<std::string> command = target_command();
    command.emplace_back(kInputName);
    constexpr int kRunSeconds = 60;
    ChildSetup child;
    child.seconds = kRunSeconds;
    {
        const HoldingRun first(folder.path);
        ASSERT_EQ(first.said(), "held");
        const ProcessResult second = run_process(folder.path, command, child);
        ASSERT_NE(second.exit_code, -1) << "the second run did not end in " << kRunSeconds << " s";
        expect_refused_untouched(folder.path, second, prior_scratch);
    }
    const ProcessResult later = run_process(folder.path, command, child);
    expect_converted(folder.path, later);
}

// Both own files of a folder held as a Linux run holds them.
struct LinuxRunsHold {
    explicit LinuxRunsHold(const fs::path &folder)
        : listing(folder / "sprite.txt"), scratch(folder / "sprite.tmp") {}
    test::HeldLock listing;
    test::HeldLock scratch;
};

// The folder's own files held by `Holder`, a run of the other system: a run started meanwhile
// with `command` is refused at once, printing `console`, and touches neither file, as a second
// run of its own system would be.
template <typename Holder>
void expect_refused_beside(const std::vector<std::string> &command, const std::string &console) {
    const ScratchDirectory folder;
    const std::string prior_scratch = "an earlier run's scratch file";
    write_file(folder.path / kInputName, kEightRowsBitmap);
    write_file(folder.path / "sprite.txt", kPriorListing);
    write_file(folder.path / "sprite.tmp", prior_scratch);
    constexpr int kRunSeconds = 60;
    ChildSetup child;
    child.seconds = kRunSeconds;
    const Holder holder(folder.path);
    const ProcessResult result = run_process(folder.path, command, child);
    ASSERT_NE(result.exit_code, -1) << "the run did not end in " << kRunSeconds << " s";
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, console);
    EXPECT_EQ(read_file(folder.path / "sprite.txt"), kPriorListing);
    EXPECT_EQ(read_file(folder.path / "sprite.tmp"), prior_scratch);
}

// A Windows run holding the folder, as HoldingRun does, once it has said that it holds.
struct WindowsRunsHold {
    explicit WindowsRunsHold(const fs::path &folder) : run(folder) {
        if (run.said() != "held") {
            throw std::runtime_error("the Windows run did not hold the folder: " + run.said());
        }
    }
    HoldingRun run;
};

// A Linux run and a Windows run under wine in one folder see each other's hold, each refused
// while the other holds.
TEST(RunsOfTwoSystems, ALinuxRunIsRefusedWhileAWindowsRunHoldsTheFolder) {
    if (target_system() != kWindows) {
        GTEST_SKIP() << "the Windows run is the build's own, under wine";
    }
    expect_refused_beside<WindowsRunsHold>({BITLOOM_EXECUTABLE, kInputName},
                                           kBanner + std::string(kErrorOpening));
}

TEST(RunsOfTwoSystems, AWindowsRunIsRefusedWhileALinuxRunHoldsTheFolder) {
    if (target_system() != kWindows) {
        GTEST_SKIP() << "the Windows run is the build's own, under wine";
    }
    std::vector<std::string> command = target_command();
    command.emplace_back(kInputName);
    expect_refused_beside<LinuxRunsHold>(command,
                                         console_text(kBanner + std::string(kErrorOpening)));
}

// Lays out, in a mount namespace of its own, the folder "own" as a fresh tmpfs holding
// sprite.txt and sprite.tmp, and its subfolder "sub" as another holding the bitmap pic.bmp
// and serving as drive X:; each mount's first file gets the same inode number, which wine
// gives as the file ID. It then runs the program there on X:'s bitmap through Z:, with a wine
// server of its own, which sees those mounts, and copies what the run left into the folder.
// Exit code 3: the two files did not get one inode number.
constexpr char kTwoMountsScript[] = R"sh(set -e
folder=$1 emulator=$2 program=$3
letter=${WINEPREFIX:-$HOME/.wine}/dosdevices/x:
mkdir "$folder/own" "$folder/wine-tmp"
mount -t tmpfs own "$folder/own"
cp "$folder/prior-listing" "$folder/own/sprite.txt"
cp "$folder/prior-scratch" "$folder/own/sprite.tmp"
mkdir "$folder/own/sub"
mount -t tmpfs sub "$folder/own/sub"
cp "$folder/bitmap" "$folder/own/sub/pic.bmp"
[ "$(stat -c %i "$folder/own/sprite.txt")" = "$(stat -c %i "$folder/own/sub/pic.bmp")" ] ||
    exit 3
ln -sfn "$folder/own/sub" "$letter"
cd "$folder/own"
set +e
TMPDIR=$folder/wine-tmp "$emulator" "$program" "Z:$(echo "$folder" | tr / '\\')\\own\\sub\\pic.bmp"
echo $? > "$folder/exit-code"
TMPDIR=$folder/wine-tmp wineserver -k
rm -f "$letter"
cp sprite.txt sprite.tmp "$folder/"
)sh";

// Under wine: sprite.txt and the bitmap, two files on two file systems, show one file ID on
// two volumes; they differ, and the run converts.
TEST(OneFileIdOnTwoVolumes, TwoFilesThatDifferStillConvert) {
    if (target_system() != kWindows) {
        GTEST_SKIP() << "wine's file IDs and drive letters";
    }
    const ScratchDirectory folder;
    const std::vector<std::string> namespace_of_its_own{"unshare", "-m", "--propagation",
                                                        "private"};
    std::vector<std::string> probe = namespace_of_its_own;
    probe.emplace_back("true");
    if (run_process(folder.path, probe).exit_code != 0) {
        GTEST_SKIP() << "needs a mount namespace of its own (unshare -m, as root)";
    }
    write_file(folder.path / "bitmap", kEightRowsBitmap);
    write_file(folder.path / "prior-listing", kPriorListing);
    write_file(folder.path / "prior-scratch", "an earlier run's scratch file");
    std::vector<std::string> command = namespace_of_its_own;
    for (const char *word : {"sh", "-c", kTwoMountsScript, "sh"}) {
        command.emplace_back(word);
    }
    command.push_back(folder.path.string());
    for (const std::string &word : target_command()) {
        command.push_back(word);
    }
    const ProcessResult result = run_process(folder.path, command);
    if (result.exit_code == 3) {
        GTEST_SKIP() << "this kernel's tmpfs does not number each mount's inodes from the start";
    }
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(read_file(folder.path / "exit-code"), "0\n");
    EXPECT_EQ(result.out, console_text(kBanner + std::string(kSuccess)));
    EXPECT_EQ(read_file(folder.path / "sprite.txt"), kEightRowsListing);
    EXPECT_EQ(read_file(folder.path / "sprite.tmp"), reference_reversal(kEightRowsBitmap));
}

} // namespace
} // namespace bitloom::test::e2e

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!bitloom::test::e2e::read_options(argc, argv)) {
        return 2;
    }
    return RUN_ALL_TESTS();
}
