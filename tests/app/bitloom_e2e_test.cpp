// Runs the built program in a fresh folder for each row of the table below and compares
// the console, the exit code and both output files with what the row expects.
//
// Options, after GoogleTest's own:
//   --bitloom=PATH     the program to run (default: the one built beside these tests)
//   --emulator=CMD     a command to run it under, such as wine for a Windows build
//   --windows          the program is a Windows one: the console ends lines in CR LF
//   --dos              the program is a DOS one, run through tests/dos/dosbox-run.sh: the
//                      console ends lines in CR LF and file names are matched without regard
//                      to case; a row can ask for its folder on a FAT image, or for a second
//                      drive letter on the same folder
//   --freedos          the same, run on FreeDOS through tests/dos/freedos-run.sh, where the
//                      folder is always on a FAT floppy
//   --dosboxx          the same, run in DOSBox-X through tests/dos/dosboxx-run.js, for the
//                      rows about the processor only
// Rows that cannot exist on the program's system are skipped, with the reason.
#include "support/bitmap_builder.hpp"
#include "support/console_texts.hpp"
#include "support/process.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

namespace bitloom::test {
namespace {

namespace fs = std::filesystem;

constexpr char kInputName[] = "in.bmp";
constexpr char kPriorListing[] = "\t.db %10101010\r\nan older listing\r\n";
// Longer than every scratch file a row makes, so that a missing truncation shows.
const std::string kPriorScratch(4096, 's');

enum class Setup {
    fresh_folder,    // nothing but the input
    prior_outputs,   // a listing and a scratch file from an earlier run
    input_is_folder, // the argument names a directory
    listing_is_full, // sprite.txt is a link to a device that is always full
    listing_is_null, // sprite.txt is a link to a device that takes every byte and keeps none
    scratch_is_full, // likewise sprite.tmp
    listing_is_folder,
    scratch_is_folder,
    with_subfolder,           // a folder "sub" beside the input
    scratch_links_to_input,   // sprite.tmp is a symbolic link to the input
    listing_hard_links_input, // sprite.txt is a second name of the input
    input_on_stdin_pipe,      // the input comes through a pipe on standard input
    input_on_stdin_file,      // standard input is redirected from the input file
    // Run as a user other than root, who cannot write sprite.txt (mode 0444), or can write
    // sprite.tmp but not read it (mode 0200).
    listing_read_only,
    scratch_write_only,
    // A fresh folder with room for one or two clusters of 2048 bytes: on DOS a FAT floppy
    // image filled up until that many clusters are free, on Linux a limit of one cluster on
    // the size of every file the program writes.
    room_for_one_cluster,
    room_for_two_clusters,
    // DOS only: a fresh folder on a FAT floppy image with no cluster free at all.
    no_room,
    // A FIFO with no reader or writer in place of a file.
    listing_is_fifo,
    scratch_is_fifo,
    input_links_to_fifo,   // the input is a symbolic link to a FIFO
    input_links_to_folder, // the input is a symbolic link to a directory
    // DOS only: sprite.txt has the read-only attribute; the data disk is write-protected;
    // DOS reports version 2.11; a program that leaves the upper half of ESP set runs first.
    listing_read_only_attribute,
    disk_write_protected,
    dos_version_2_11,
    esp_left_set,
    // DOS only: the program gets about 12 or 32 KiB of memory.
    memory_12_kib,
    memory_32_kib,
    // DOSBox-X only: the processor is an 8086, a 286 or a 386.
    processor_8086,
    processor_286,
    processor_386,
    // Standard output redirected by the shell into sprite.txt (`>`, `>>`), into sprite.tmp, or
    // into another file, out.txt, which is there before the run.
    console_into_listing,
    console_appended_to_listing,
    console_into_scratch,
    console_into_other_file,
    // sprite.tmp is a second name (a hard link) of sprite.txt.
    scratch_hard_links_listing,
    // The argument is a hard or a symbolic link, of its own name, to the input.
    argument_hard_links_input,
    argument_links_to_input,
    // Windows: the drive letter the argument starts with is the folder, a link of the wine
    // prefix's own; or the folder is drive P: or Q:, which wine then makes the working folder's
    // drive, while the argument reaches the folder through another letter.
    drive_letter_for_folder,
    folder_is_drive_p,
    folder_is_drive_q,
    // A limit on the size of every file the program writes, of two clusters, with SIGXFSZ
    // left as it is: a write past it would end the program unless it ignores the signal.
    file_size_limit_with_signal,
    // sprite.txt or sprite.tmp is a symbolic link to a FIFO.
    listing_links_to_fifo,
    scratch_links_to_fifo,
    // DOS only: the program runs with just two file handles free.
    two_free_handles,
    // Beside the input, a sprite.txt that is a copy of it or a near copy, with the same
    // directory stamp as the input or another one; with one or two file handles free.
    listing_copy_with_its_stamp,
    listing_copy_a_day_later,
    listing_copy_two_seconds_later,
    listing_differs_at_byte_0,
    listing_differs_at_byte_5,
    listing_differs_at_byte_128,
    listing_differs_at_byte_140,
    listing_differs_at_byte_140_one_free_handle,
    listing_differs_at_byte_140_two_free_handles,
    // FreeDOS only: the data disk is write-protected while the listing is being written.
    disk_write_protected_during_listing,
};

// Where the DOS runner puts the row's folder: mounted as drive C:, copied onto a FAT floppy
// image that is checked with fsck.fat afterwards, or mounted as C: and again as E:.
enum class DosDrive { folder, fat_image, second_letter };

// Where a row runs, as a set of the systems below, and why not elsewhere.
enum System : unsigned { kLinux = 1, kWindows = 2, kDosBox = 4, kFreeDos = 8, kDosBoxX = 16 };
constexpr unsigned kDos = kDosBox | kFreeDos;
struct Where {
    unsigned systems;
    const char *reason;
};
const Where kEverywhere{kLinux | kWindows | kDos, ""};
const Where kNoHostDevicesOnDos{kLinux | kWindows,
                                "/dev/full is a host device; the DOS rows fill a FAT image"};
const Where kRoomNotUnderWine{kLinux | kDos,
                              "the room is a file-size limit on Linux, which wine's own files "
                              "would run into, and a FAT image on DOS"};
const Where kFifosOnLinuxOnly{kLinux, "FIFOs are Unix files; Windows has none"};
const Where kHostFifos{kLinux | kWindows, "FIFOs of the host; DOS file systems have none"};
const Where kDriveLettersUnderWineOnly{kWindows, "a drive letter of the wine prefix's own"};
const Where kSignalsOnLinuxOnly{kLinux, "a file-size limit with its signal is a Linux setup"};
const Where kStampsOnDosOnly{kDos, "only DOS tells files apart by their directory stamps"};
const Where kHandlesOnDosOnly{kDos, "a DOS launcher leaves the program few file handles"};
const Where kSecondLetterWithFewHandlesInDosBoxOnly{
    kDosBox, "two drive letters for one folder are a DOSBox mount, few handles a DOS launcher"};
const Where kProtectionDuringARunOnKernelOnly{
    kFreeDos, "QEMU write-protects the floppy part way; DOSBox 0.74 raises no critical error"};
const Where kDevicesOnLinuxOnly{kLinux, "/dev/null and /dev/zero are Linux paths"};
const Where kSecondLetterInDosBoxOnly{kDosBox,
                                      "two drive letters for one folder are a DOSBox mount"};
const Where kNoLinksOnDos{kLinux | kWindows, "DOS file systems have no links"};
const Where kStdinOnLinuxOnly{kLinux, "/dev/stdin is a Linux path"};
const Where kTabsOnDosOnly{kDos, "only a DOS command tail is split into words by the program"};
const Where kKernelOnly{kFreeDos, "DOSBox 0.74 creates over a read-only file, cannot "
                                  "write-protect a mount and never raises a critical error"};
const Where kFullDiskOnKernelOnly{kFreeDos,
                                  "DOSBox 0.74 reports a write into an empty file on a FAT image "
                                  "with no free cluster as done, and damages the image"};
const Where kDosBoxVersionOnly{kDosBox, "DOSBox's VER SET makes it report another DOS version"};
const Where kDosOnly{kDos, "a DOS program's start-up"};
const Where kProcessorInDosBoxXOnly{kDosBoxX,
                                    "only DOSBox-X emulates a processor older than a 386"};
const Where kMemoryOnKernelOnly{kFreeDos, "DOSBox 0.74 starts every .COM with SP = FFFE, "
                                          "whatever memory it gives it"};
const Where kFileModesOnLinuxOnly{kLinux, "needs Unix file modes"};

struct Expected {
    enum Kind { absent, prior, bytes, fixture, reversed_input, as_set_up, input, console } kind;
    std::string text; // the bytes, or the fixture's file name
};

const Expected kAbsent{Expected::absent, ""};
const Expected kPrior{Expected::prior, ""};
const Expected kEmpty{Expected::bytes, ""};
const Expected kReversed{Expected::reversed_input, ""};
const Expected kAsSetUp{Expected::as_set_up, ""};
const Expected kInput{Expected::input, ""}; // the input itself, every byte kept
// The file the console was redirected into: it is checked as the console.
const Expected kConsole{Expected::console, ""};
Expected bytes(std::string text) {
    return {Expected::bytes, std::move(text)};
}
Expected fixture(std::string name) {
    return {Expected::fixture, std::move(name)};
}

struct Input {
    std::string bytes;
    std::string fixture; // a file under the fixtures folder, used instead of bytes
    std::string name = kInputName;
};

Input raw(std::string bytes) {
    return {std::move(bytes), ""};
}
Input from_fixture(std::string name) {
    return {"", std::move(name)};
}
Input named(std::string name, std::string bytes) {
    return {std::move(bytes), "", std::move(name)};
}

// The program under test and how its console looks, from the command line.
struct Target {
    std::vector<std::string> command{BITLOOM_EXECUTABLE};
    System system = kLinux;
    bool console_crlf() const { return system != kLinux; }
    bool dos_names() const { return (system & (kDos | kDosBoxX)) != 0; }
};

Target &target() {
    static Target configured;
    return configured;
}

struct Case {
    const char *name;
    Input input;
    std::vector<std::string> arguments;
    Setup setup;
    std::string console; // everything after the banner
    int exit_code;
    Expected listing;
    Expected scratch;
    Where where = kEverywhere;
    DosDrive dos = DosDrive::folder;
    bool banner = true; // false where one line takes the banner's place
};

std::vector<StoredRow> rows_of(const std::vector<std::uint8_t> &pixels) {
    std::vector<StoredRow> rows;
    for (std::uint8_t p : pixels) {
        rows.push_back({p});
    }
    return rows;
}

const std::vector<StoredRow> kEightRows = rows_of({0x3C, 0x42, 0x81, 0x00, 0xFF, 0xFE, 0x7F, 0x18});
const std::string kEightRowsListing = "\t.db %11000011\r\n\t.db %10111101\r\n\t.db %01111110\r\n"
                                      "\t.db %11111111\r\n\t.db %00000000\r\n\t.db %00000001\r\n"
                                      "\t.db %10000000\r\n\t.db %11100111\r\n";
const std::string kHeader = sprite_bitmap({});

// Bitmaps that need more than one cluster of a FAT floppy (2048 bytes): the scratch copy of
// the first, and the listing of the second. Each full-disk row leaves its file a cluster to
// start in and runs it out of room part way, where DOS returns a short count. A write into
// an empty file on a disk with no free cluster at all is no such test in DOSBox 0.74: it
// reports a cluster's worth of bytes written and stores none.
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

const std::vector<std::string> kNoArguments{};
const std::vector<std::string> kInputArgument{kInputName};
const std::vector<std::string> kMissingArgument{"missing.bmp"};
const std::vector<std::string> kFolderArgument{"folder.bmp"};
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
constexpr char kFolder[] = "<folder>";
const std::vector<std::string> kListingThroughZ{std::string(kFolder) + "sprite.txt"};
const std::vector<std::string> kScratchThroughZ{std::string(kFolder) + "sprite.tmp"};
const std::vector<std::string> kListingThroughOwnLetter{"R:sprite.txt"};
const std::vector<std::string> kScratchThroughOwnLetter{"S:sprite.tmp"};
const std::vector<std::string> kInputThroughOwnLetter{"T:in.bmp"};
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
// The sprite with the byte at `offset` changed.
std::string differing_at(std::size_t offset) {
    std::string bytes = kThirtyTwoRowsBitmap;
    bytes[offset] = static_cast<char>(bytes[offset] ^ 0x5A);
    return bytes;
}
const std::vector<std::string> kWildcardStarForInput{"IN.*"};
const std::string kEightRowsBitmap = sprite_bitmap(kEightRows);
// Not representable in any single-byte code page.
constexpr char kTooOld[] = "Bitloom needs a 386 and DOS 3.3 or later.\n";
constexpr char kUnicodeName[] = "\xE7\xB2\xBE\xE7\x81\xB5 \xC3\xA9.bmp";
const std::vector<std::string> kUnicodeArgument{kUnicodeName};

const Case kCases[] = {
    // The messages and what each failure leaves behind.
    {"NoArgument", raw(""), kNoArguments, Setup::fresh_folder, kUsage, 1, kAbsent, kAbsent},
    {"NoArgumentTouchesNothing", raw(""), kNoArguments, Setup::prior_outputs, kUsage, 1, kPrior,
     kPrior},
    {"MissingBitmap", raw(""), kMissingArgument, Setup::prior_outputs, kErrorOpening, 1, kPrior,
     kPrior},
    {"BitmapIsAFolder", raw(""), kFolderArgument, Setup::input_is_folder, kErrorOpening, 1, kPrior,
     kPrior},
    // A bitmap that is one of the files the run would truncate, or that cannot be read from
    // its end, is refused before anything is touched.
    {"BitmapIsTheListing", named("sprite.txt", sprite_bitmap(kEightRows)), kListingArgument,
     Setup::prior_outputs, kErrorOpening, 1, kInput, kPrior},
    {"BitmapIsTheScratchFile", named("sprite.tmp", sprite_bitmap(kEightRows)), kScratchArgument,
     Setup::prior_outputs, kErrorOpening, 1, kPrior, kInput},
    {"BitmapIsTheListingViaParent", named("sprite.txt", sprite_bitmap(kEightRows)),
     kListingViaParent, Setup::with_subfolder, kErrorOpening, 1, kInput, kPrior},
    // Only where names ignore case is there a file of that name; the outcome is the same.
    {"BitmapIsTheScratchFileInCapitals", named("sprite.tmp", sprite_bitmap(kEightRows)),
     kScratchInCapitals, Setup::prior_outputs, kErrorOpening, 1, kPrior, kInput},
    {"ScratchIsALinkToTheBitmap", raw(sprite_bitmap(kEightRows)), kInputArgument,
     Setup::scratch_links_to_input, kErrorOpening, 1, kPrior, kAsSetUp, kNoLinksOnDos},
    {"ListingIsAHardLinkToTheBitmap", raw(sprite_bitmap(kEightRows)), kInputArgument,
     Setup::listing_hard_links_input, kErrorOpening, 1, kInput, kPrior, kNoLinksOnDos},
    {"BitmapThroughAPipe", raw(sprite_bitmap(kEightRows)), kStdinArgument,
     Setup::input_on_stdin_pipe, kErrorOpening, 1, kPrior, kPrior, kStdinOnLinuxOnly},
    // A device is no bitmap; elsewhere no file has that name.
    {"BitmapIsACharacterDevice", raw(""), kDeviceArgument, Setup::prior_outputs, kErrorOpening, 1,
     kPrior, kPrior},
    {"BitmapIsDevNull", raw(""), kDevNullArgument, Setup::prior_outputs, kErrorOpening, 1, kPrior,
     kPrior, kDevicesOnLinuxOnly},
    {"BitmapIsDevZero", raw(""), kDevZeroArgument, Setup::prior_outputs, kErrorOpening, 1, kPrior,
     kPrior, kDevicesOnLinuxOnly},
    // The bitmap is what a link leads to, and what cannot be read as a file is not opened.
    {"BitmapLinksToAFifo", raw(""), kInputArgument, Setup::input_links_to_fifo, kErrorOpening, 1,
     kPrior, kPrior, kHostFifos},
    {"BitmapLinksToAFolder", raw(""), kInputArgument, Setup::input_links_to_folder, kErrorOpening,
     1, kPrior, kPrior, kNoLinksOnDos},
    // One file by any name is one file: through another drive letter, and through links
    // whose names Windows would take for programs.
    {"ListingThroughDriveZ", named("sprite.txt", kEightRowsBitmap), kListingThroughZ,
     Setup::folder_is_drive_p, kErrorOpening, 1, kInput, kPrior, kDriveLettersUnderWineOnly},
    {"ScratchThroughDriveZ", named("sprite.tmp", kEightRowsBitmap), kScratchThroughZ,
     Setup::folder_is_drive_q, kErrorOpening, 1, kPrior, kInput, kDriveLettersUnderWineOnly},
    {"ListingThroughADriveLetterOfItsOwn", named("sprite.txt", kEightRowsBitmap),
     kListingThroughOwnLetter, Setup::drive_letter_for_folder, kErrorOpening, 1, kInput, kPrior,
     kDriveLettersUnderWineOnly},
    {"ScratchThroughADriveLetterOfItsOwn", named("sprite.tmp", kEightRowsBitmap),
     kScratchThroughOwnLetter, Setup::drive_letter_for_folder, kErrorOpening, 1, kPrior, kInput,
     kDriveLettersUnderWineOnly},
    {"BitmapThroughADriveLetterOfItsOwn", raw(kEightRowsBitmap), kInputThroughOwnLetter,
     Setup::drive_letter_for_folder, kSuccess, 0, bytes(kEightRowsListing), kReversed,
     kDriveLettersUnderWineOnly},
    {"ListingHardLinkedAsACmdFile", named("sprite.txt", kEightRowsBitmap), kCmdArgument,
     Setup::argument_hard_links_input, kErrorOpening, 1, kInput, kPrior, kNoLinksOnDos},
    {"ListingLinkedAsAnExeFile", named("sprite.txt", kEightRowsBitmap), kExeArgument,
     Setup::argument_links_to_input, kErrorOpening, 1, kInput, kPrior, kNoLinksOnDos},
    {"ScratchHardLinkedAsABatFile", named("sprite.tmp", kEightRowsBitmap), kBatArgument,
     Setup::argument_hard_links_input, kErrorOpening, 1, kPrior, kInput, kNoLinksOnDos},
    // The console redirected into an own file would take the listing's place, or be overwritten
    // by it: refused before anything is emptied, with the message in that file. Another file
    // takes the console as usual.
    {"ConsoleIntoTheListing", raw(kEightRowsBitmap), kInputArgument, Setup::console_into_listing,
     kErrorOpening, 1, kConsole, kPrior},
    {"ConsoleAppendedToTheListing", raw(kEightRowsBitmap), kInputArgument,
     Setup::console_appended_to_listing, kErrorOpening, 1, kConsole, kPrior},
    {"ConsoleIntoTheScratchFile", raw(kEightRowsBitmap), kInputArgument,
     Setup::console_into_scratch, kErrorOpening, 1, kPrior, kConsole},
    {"ConsoleIntoAnotherFile", raw(kEightRowsBitmap), kInputArgument,
     Setup::console_into_other_file, kSuccess, 0, bytes(kEightRowsListing), kReversed},
    // Two names of one file would leave neither the copy nor the listing.
    {"ScratchIsASecondNameOfTheListing", raw(kEightRowsBitmap), kInputArgument,
     Setup::scratch_hard_links_listing, kErrorOpening, 1, kPrior, bytes(kPriorListing),
     kNoLinksOnDos},
    // A wildcard names no file, even where a file system would open the first match.
    {"WildcardMatchingTheListing", named("sprite.txt", sprite_bitmap(kEightRows)),
     kWildcardForListing, Setup::prior_outputs, kErrorOpening, 1, kInput, kPrior, kEverywhere,
     DosDrive::fat_image},
    {"WildcardMatchingBothOwnFiles", named("sprite.txt", sprite_bitmap(kEightRows)),
     kWildcardForOwnFiles, Setup::prior_outputs, kErrorOpening, 1, kInput, kPrior, kEverywhere,
     DosDrive::fat_image},
    {"WildcardMatchingTheScratchFile", named("sprite.tmp", sprite_bitmap(kEightRows)),
     kWildcardForScratch, Setup::prior_outputs, kErrorOpening, 1, kPrior, kInput, kEverywhere,
     DosDrive::fat_image},
    {"WildcardMatchingABitmap", raw(sprite_bitmap(kEightRows)), kWildcardForInput,
     Setup::prior_outputs, kErrorOpening, 1, kPrior, kPrior, kEverywhere, DosDrive::fat_image},
    {"WildcardStarMatchingABitmap", raw(kEightRowsBitmap), kWildcardStarForInput,
     Setup::prior_outputs, kErrorOpening, 1, kPrior, kPrior, kEverywhere, DosDrive::fat_image},
    // One file under two drive letters is still one file; another file there converts.
    {"ListingThroughASecondDriveLetter", named("sprite.txt", sprite_bitmap(kEightRows)),
     kListingOnSecondLetter, Setup::prior_outputs, kErrorOpening, 1, kInput, kPrior,
     kSecondLetterInDosBoxOnly, DosDrive::second_letter},
    {"ScratchThroughASecondDriveLetter", named("sprite.tmp", sprite_bitmap(kEightRows)),
     kScratchOnSecondLetter, Setup::prior_outputs, kErrorOpening, 1, kPrior, kInput,
     kSecondLetterInDosBoxOnly, DosDrive::second_letter},
    {"BitmapThroughASecondDriveLetter", raw(sprite_bitmap(kEightRows)), kInputOnSecondLetter,
     Setup::prior_outputs, kSuccess, 0, bytes(kEightRowsListing), kReversed,
     kSecondLetterInDosBoxOnly, DosDrive::second_letter},
    // Where DOS cannot compare the bytes (too few file handles), it refuses rather than risk
    // the file.
    {"ListingThroughASecondDriveLetterWithTwoFreeHandles", named("sprite.txt", kEightRowsBitmap),
     kListingOnSecondLetter, Setup::two_free_handles, kErrorOpening, 1, kInput, kPrior,
     kSecondLetterWithFewHandlesInDosBoxOnly, DosDrive::second_letter},
    // DOS tells two names of one file apart by their directory stamps and bytes: a copy with
    // the bitmap's stamp counts as the bitmap, which loses nothing, and any difference makes
    // two files.
    {"ListingIsACopyOfTheBitmapWithItsStamp", raw(kThirtyTwoRowsBitmap), kInputArgument,
     Setup::listing_copy_with_its_stamp, kErrorOpening, 1, bytes(kThirtyTwoRowsBitmap), kPrior,
     kStampsOnDosOnly},
    {"ListingIsACopyDatedADayLater", raw(kThirtyTwoRowsBitmap), kInputArgument,
     Setup::listing_copy_a_day_later, kSuccess, 0, bytes(kThirtyTwoRowsListing), kReversed},
    {"ListingIsACopyTwoSecondsLater", raw(kThirtyTwoRowsBitmap), kInputArgument,
     Setup::listing_copy_two_seconds_later, kSuccess, 0, bytes(kThirtyTwoRowsListing), kReversed},
    {"ListingDiffersAtByte0", raw(kThirtyTwoRowsBitmap), kInputArgument,
     Setup::listing_differs_at_byte_0, kSuccess, 0, bytes(kThirtyTwoRowsListing), kReversed},
    {"ListingDiffersAtByte5", raw(kThirtyTwoRowsBitmap), kInputArgument,
     Setup::listing_differs_at_byte_5, kSuccess, 0, bytes(kThirtyTwoRowsListing), kReversed},
    {"ListingDiffersAtByte128", raw(kThirtyTwoRowsBitmap), kInputArgument,
     Setup::listing_differs_at_byte_128, kSuccess, 0, bytes(kThirtyTwoRowsListing), kReversed},
    {"ListingDiffersAtByte140", raw(kThirtyTwoRowsBitmap), kInputArgument,
     Setup::listing_differs_at_byte_140, kSuccess, 0, bytes(kThirtyTwoRowsListing), kReversed},
    // The bitmap takes the one free handle, so the bytes cannot be compared.
    {"NearCopyWithOneFreeHandle", raw(kThirtyTwoRowsBitmap), kInputArgument,
     Setup::listing_differs_at_byte_140_one_free_handle, kErrorOpening, 1, bytes(differing_at(140)),
     kPrior, kHandlesOnDosOnly},
    {"NearCopyWithTwoFreeHandles", raw(kThirtyTwoRowsBitmap), kInputArgument,
     Setup::listing_differs_at_byte_140_two_free_handles, kSuccess, 0, bytes(kThirtyTwoRowsListing),
     kReversed, kHandlesOnDosOnly},
    {"TextFile", raw("just some text\n"), kInputArgument, Setup::prior_outputs, kInvalidFormat, 1,
     kEmpty, kPrior},
    {"SwappedSignature", raw("MB" + kHeader.substr(2)), kInputArgument, Setup::prior_outputs,
     kInvalidFormat, 1, kEmpty, kPrior},
    {"EmptyFile", raw(""), kInputArgument, Setup::prior_outputs, kInvalidFormat, 1, kEmpty, kPrior},
    {"OneByteFile", raw("B"), kInputArgument, Setup::prior_outputs, kInvalidFormat, 1, kEmpty,
     kPrior},
    {"ScratchCannotBeOpened", raw(sprite_bitmap(kEightRows)), kInputArgument,
     Setup::scratch_is_folder, kScratchFailure, 1, kEmpty, kAsSetUp, kEverywhere,
     DosDrive::fat_image},
    // A FIFO would block the open for ever; it is a file that cannot be created.
    {"ScratchIsAFifo", raw(sprite_bitmap(kEightRows)), kInputArgument, Setup::scratch_is_fifo,
     kScratchFailure, 1, kEmpty, kAsSetUp, kHostFifos},
    {"ScratchLinksToAFifo", raw(kEightRowsBitmap), kInputArgument, Setup::scratch_links_to_fifo,
     kScratchFailure, 1, kEmpty, kAsSetUp, kHostFifos},
    {"ScratchDiskFull", raw(sprite_bitmap(kEightRows)), kInputArgument, Setup::scratch_is_full,
     kScratchFailure, 1, kEmpty, kAsSetUp, kNoHostDevicesOnDos},
    // What fits of the copy is written, and the run still fails.
    {"ScratchRunsOutOfRoom", raw(kScratchOverACluster), kInputArgument, Setup::room_for_one_cluster,
     kScratchFailure, 1, kEmpty, bytes(reference_reversal(kScratchOverACluster).substr(0, 2048)),
     kRoomNotUnderWine},
    // A disk with no room at all takes no byte of the copy, and says so.
    {"ScratchOnAFullDisk", raw(sprite_bitmap(kEightRows)), kInputArgument, Setup::no_room,
     kScratchFailure, 1, kEmpty, kEmpty, kFullDiskOnKernelOnly},
    {"SixteenPixelsWide", from_fixture("wide-imagemagick.bmp"), kInputArgument,
     Setup::prior_outputs, kInvalidFormat, 1, kEmpty, kReversed},
    {"SignatureOnly", raw("BM"), kInputArgument, Setup::prior_outputs, kInvalidFormat, 1, kEmpty,
     bytes("BM")},
    {"HeaderCutBeforeHeight", raw(kHeader.substr(0, 23)), kInputArgument, Setup::prior_outputs,
     kInvalidFormat, 1, kEmpty, kReversed},
    {"RowsPastTheEnd", raw(sprite_bitmap(kEightRows, 8, 24)), kInputArgument, Setup::prior_outputs,
     kInvalidFormat, 1, kEmpty, kReversed},
    // Rows must lie between the pixel-data offset and the end of the file: header and colour
    // table bytes are never listed as rows.
    {"HeaderWithoutRows", raw(cut(sprite_bitmap(kEightRows), 32)), kInputArgument,
     Setup::prior_outputs, kInvalidFormat, 1, kEmpty, kReversed},
    {"HeightBeyondTheRows", raw(sprite_bitmap(kEightRows, 8, 23)), kInputArgument,
     Setup::prior_outputs, kInvalidFormat, 1, kEmpty, kReversed},
    {"SixteenRowsCutByEight",
     raw(cut(sprite_bitmap(rows_of(std::vector<std::uint8_t>(16, 0x3C))), 32)), kInputArgument,
     Setup::prior_outputs, kInvalidFormat, 1, kEmpty, kReversed},
    {"OneRowCutInsideTheHeader", raw(sprite_bitmap(rows_of({0x3C})).substr(0, 60)), kInputArgument,
     Setup::prior_outputs, kInvalidFormat, 1, kEmpty, kReversed},
    {"RowsEndOneByteShort", raw(cut(sprite_bitmap(kEightRows), 1)), kInputArgument,
     Setup::prior_outputs, kInvalidFormat, 1, kEmpty, kReversed},
    {"DataOffsetPastTheEnd", raw(with_u32(kEightRowsBitmap, kDataOffsetField, 0xFFFFFFF0)),
     kInputArgument, Setup::prior_outputs, kInvalidFormat, 1, kEmpty, kReversed},
    {"Version5HeaderCutByARow", raw(cut(kVersion5Bitmap, 4)), kInputArgument, Setup::prior_outputs,
     kInvalidFormat, 1, kEmpty, kReversed},
    {"Version5HeaderWithHeight30", raw(sprite_bitmap_with_info(kEightRows, 124, 30)),
     kInputArgument, Setup::prior_outputs, kInvalidFormat, 1, kEmpty, kReversed},
    // Only the one layout the listing is made from converts; anything else is refused after
    // the scratch copy, like a wrong width. The most obvious command makes 24 bits per pixel
    // of a drawing and 8 of a grey picture.
    {"ObviousConvertOfADrawing", from_fixture("checker-imagemagick-rgb.bmp"), kInputArgument,
     Setup::prior_outputs, kInvalidFormat, 1, kEmpty, kReversed},
    {"ObviousConvertOfAGreyPicture", from_fixture("checker-imagemagick-grey.bmp"), kInputArgument,
     Setup::prior_outputs, kInvalidFormat, 1, kEmpty, kReversed},
    {"FourBitsPerPixel", raw(with_u16(kEightRowsBitmap, kBitsPerPixelField, 4)), kInputArgument,
     Setup::prior_outputs, kInvalidFormat, 1, kEmpty, kReversed},
    {"TwoPlanes", raw(with_u16(kEightRowsBitmap, kPlanesField, 2)), kInputArgument,
     Setup::prior_outputs, kInvalidFormat, 1, kEmpty, kReversed},
    {"RunLengthCompressed", raw(with_u32(kEightRowsBitmap, kCompressionField, 1)), kInputArgument,
     Setup::prior_outputs, kInvalidFormat, 1, kEmpty, kReversed},
    {"BitFieldsCompressed", raw(with_u32(kEightRowsBitmap, kCompressionField, 3)), kInputArgument,
     Setup::prior_outputs, kInvalidFormat, 1, kEmpty, kReversed},
    {"Os2Bitmap", from_fixture("arrow-netpbm-os2.bmp"), kInputArgument, Setup::prior_outputs,
     kInvalidFormat, 1, kEmpty, kReversed},
    {"InfoHeaderSizeZero", raw(with_u32(kEightRowsBitmap, kInfoSizeField, 0)), kInputArgument,
     Setup::prior_outputs, kInvalidFormat, 1, kEmpty, kReversed},
    // Its data offset lies past a table of three entries: only the count refuses it.
    {"ThreeColoursUsed",
     raw(with_u32(with_u32(kEightRowsBitmap, kColoursUsedField, 3), kDataOffsetField, 66)
             .insert(62, 4, '\0')),
     kInputArgument, Setup::prior_outputs, kInvalidFormat, 1, kEmpty, kReversed},
    {"DataOffsetInsideTheColourTable", raw(with_u32(kEightRowsBitmap, kDataOffsetField, 58)),
     kInputArgument, Setup::prior_outputs, kInvalidFormat, 1, kEmpty, kReversed},
    {"ThreeBytesAfterTheRows", raw(kEightRowsBitmap + bytes_after_the_rows(3)), kInputArgument,
     Setup::prior_outputs, kInvalidFormat, 1, kEmpty, kReversed},
    // All the rows of a height of 40000 are there; it is still taller than a sprite can be.
    {"Height40000", raw(kHeightOf40000), kInputArgument, Setup::prior_outputs, kInvalidFormat, 1,
     kEmpty, kReversed},
    {"ListingDiskFull", raw(sprite_bitmap(kEightRows)), kInputArgument, Setup::listing_is_full,
     kErrorWriting, 1, kAsSetUp, kReversed, kNoHostDevicesOnDos},
    {"ListingRunsOutOfRoom", raw(kListingOverACluster), kInputArgument,
     Setup::room_for_two_clusters, kErrorWriting, 1, bytes(repeated("\t.db %11000011\r\n", 128)),
     kReversed, kRoomNotUnderWine},
    // A line written in part is a failed line.
    {"ListingRunsOutOfRoomInsideALine", raw(kListingFillingMidLine), kInputArgument,
     Setup::room_for_two_clusters, kErrorWriting, 1,
     bytes(repeated("\t.db %11000011\r\n", 127) + "\t.db %111000011\r"), kReversed,
     kRoomNotUnderWine},
    {"ListingIsAFifo", raw(sprite_bitmap(kEightRows)), kInputArgument, Setup::listing_is_fifo,
     kErrorWriting, 1, kAsSetUp, kReversed, kHostFifos},
    {"ListingLinksToAFifo", raw(kEightRowsBitmap), kInputArgument, Setup::listing_links_to_fifo,
     kErrorWriting, 1, kAsSetUp, kReversed, kHostFifos},
    // A device that keeps nothing would make every write succeed and the listing vanish.
    {"ListingIsDevNull", raw(kEightRowsBitmap), kInputArgument, Setup::listing_is_null,
     kErrorWriting, 1, kAsSetUp, kReversed, kNoHostDevicesOnDos},
    // A large listing into a FIFO would wait for a reader for ever.
    {"TallestListingIsAFifo", raw(kTallestSprite), kInputArgument, Setup::listing_is_fifo,
     kErrorWriting, 1, kAsSetUp, kReversed, kHostFifos},
    // A write that meets a file-size limit is a failed write, reported, not the end of the
    // program.
    {"ListingBeyondAFileSizeLimit", raw(kListingOverACluster), kInputArgument,
     Setup::file_size_limit_with_signal, kErrorWriting, 1,
     bytes(repeated("\t.db %11000011\r\n", 128)), kReversed, kSignalsOnLinuxOnly},
    // A real DOS kernel refuses to create over a read-only file.
    {"ListingReadOnlyAttribute", raw(sprite_bitmap(kEightRows)), kInputArgument,
     Setup::listing_read_only_attribute, kErrorWriting, 1, kPrior, kReversed, kKernelOnly},
    // The critical error is answered "fail": the emptying of sprite.txt fails unseen and the
    // scratch file cannot be created. No prompt, no hang.
    {"DiskWriteProtected", raw(sprite_bitmap(kEightRows)), kInputArgument,
     Setup::disk_write_protected, kScratchFailure, 1, kPrior, kPrior, kKernelOnly},
    // A disk that becomes write-protected part way through the listing: the write fails, every
    // file is closed while the program still answers DOS's critical errors, and the run ends
    // with no prompt. DOS stores the listing's length only when it is closed, so the
    // listing's directory entry still says it is empty.
    {"ListingWriteProtectedPartWay", raw(kTallestSprite), kInputArgument,
     Setup::disk_write_protected_during_listing, kErrorWriting, 1, kEmpty, kReversed,
     kProtectionDuringARunOnKernelOnly},
    // Too little memory for the stack and the block ends the run before anything, banner
    // included; just enough converts.
    {"TooLittleMemory", raw(sprite_bitmap(kEightRows)), kInputArgument, Setup::memory_12_kib, "", 1,
     kPrior, kPrior, kMemoryOnKernelOnly, DosDrive::folder, false},
    {"JustEnoughMemory", raw(sprite_bitmap(kEightRows)), kInputArgument, Setup::memory_32_kib,
     kSuccess, 0, bytes(kEightRowsListing), kReversed, kMemoryOnKernelOnly},
    // Too old a processor gets the same line, before any instruction it lacks; a 386 converts.
    {"ProcessorIs8086", raw(sprite_bitmap(kEightRows)), kInputArgument, Setup::processor_8086,
     kTooOld, 1, kPrior, kPrior, kProcessorInDosBoxXOnly, DosDrive::folder, false},
    {"ProcessorIs286", raw(sprite_bitmap(kEightRows)), kInputArgument, Setup::processor_286,
     kTooOld, 1, kPrior, kPrior, kProcessorInDosBoxXOnly, DosDrive::folder, false},
    {"ProcessorIs386", raw(sprite_bitmap(kEightRows)), kInputArgument, Setup::processor_386,
     kSuccess, 0, bytes(kEightRowsListing), kReversed, kProcessorInDosBoxXOnly},
    // Too old a DOS gets one line in place of the banner, and nothing is touched.
    {"DosTooOld", raw(sprite_bitmap(kEightRows)), kInputArgument, Setup::dos_version_2_11, kTooOld,
     1, kPrior, kPrior, kDosBoxVersionOnly, DosDrive::folder, false},
    // The listing that cannot be emptied keeps its bytes, and the run does not succeed.
    {"ListingReadOnly", raw(sprite_bitmap(kEightRows)), kInputArgument, Setup::listing_read_only,
     kErrorWriting, 1, kPrior, kReversed, kFileModesOnLinuxOnly},
    {"ScratchCannotBeReadBack", raw(sprite_bitmap(kEightRows)), kInputArgument,
     Setup::scratch_write_only, kScratchFailure, 1, kEmpty, kReversed, kFileModesOnLinuxOnly},
    // Each failure is found where it happens, before a later test could mask it.
    {"WideBitmapWithScratchDiskFull", from_fixture("wide-imagemagick.bmp"), kInputArgument,
     Setup::scratch_is_full, kScratchFailure, 1, kEmpty, kAsSetUp, kNoHostDevicesOnDos},
    {"RowsPastTheEndWithListingAFolder", raw(sprite_bitmap(kEightRows, 8, 24)), kInputArgument,
     Setup::listing_is_folder, kInvalidFormat, 1, kAsSetUp, kReversed},
    {"ListingIsAFolder", raw(sprite_bitmap(kEightRows)), kInputArgument, Setup::listing_is_folder,
     kErrorWriting, 1, kAsSetUp, kReversed, kEverywhere, DosDrive::fat_image},
    // No line to write, so only the failed create tells.
    {"ListingIsAFolderWithHeightZero", raw(kHeader), kInputArgument, Setup::listing_is_folder,
     kErrorWriting, 1, kAsSetUp, kReversed},

    // Complete runs.
    {"EightByEight", raw(sprite_bitmap(kEightRows)), kInputArgument, Setup::prior_outputs, kSuccess,
     0, bytes(kEightRowsListing), kReversed},
    {"BitmapOnStandardInput", raw(sprite_bitmap(kEightRows)), kStdinArgument,
     Setup::input_on_stdin_file, kSuccess, 0, bytes(kEightRowsListing), kReversed,
     kStdinOnLinuxOnly},
    {"ExtraArgumentsIgnored", raw(sprite_bitmap(kEightRows)), kExtraArguments, Setup::fresh_folder,
     kSuccess, 0, bytes(kEightRowsListing), kReversed},
    {"TabBetweenArguments", raw(sprite_bitmap(kEightRows)), kTabBetweenArguments,
     Setup::fresh_folder, kSuccess, 0, bytes(kEightRowsListing), kReversed, kTabsOnDosOnly},
    {"TabBeforeTheArgument", raw(sprite_bitmap(kEightRows)), kTabBeforeArgument,
     Setup::fresh_folder, kSuccess, 0, bytes(kEightRowsListing), kReversed, kTabsOnDosOnly},
    // A name that begins like an own file's is another file.
    {"BitmapNamedLikeTheListingWithoutExtension", named("sprite", sprite_bitmap(kEightRows)),
     kListingNameWithoutExtension, Setup::prior_outputs, kSuccess, 0, bytes(kEightRowsListing),
     kReversed},
    // The program clears the upper half of ESP that an earlier one left set.
    {"EspLeftSetByAnEarlierProgram", raw(sprite_bitmap(kEightRows)), kInputArgument,
     Setup::esp_left_set, kSuccess, 0, bytes(kEightRowsListing), kReversed, kDosOnly},
    {"ImageMagickBitmap", from_fixture("checker-imagemagick.bmp"), kInputArgument,
     Setup::prior_outputs, kSuccess, 0, fixture("checker.listing"), kReversed},
    {"NetpbmBitmap", from_fixture("arrow-netpbm.bmp"), kInputArgument, Setup::prior_outputs,
     kSuccess, 0, fixture("arrow.listing"), kReversed},
    {"ImageMagickDefaultBitmap", from_fixture("checker-imagemagick-v4.bmp"), kInputArgument,
     Setup::prior_outputs, kSuccess, 0, fixture("checker.listing"), kReversed},
    {"Version5Header", raw(kVersion5Bitmap), kInputArgument, Setup::prior_outputs, kSuccess, 0,
     bytes(kEightRowsListing), kReversed},
    {"HeightZero", raw(kHeader), kInputArgument, Setup::prior_outputs, kSuccess, 0, kEmpty,
     kReversed},
    // A colour table of one entry, as one editor writes for a sprite of one colour.
    {"OneColourTable", raw(with_one_colour(kEightRowsBitmap)), kInputArgument, Setup::prior_outputs,
     kSuccess, 0, bytes(kEightRowsListing), kReversed},
    // An even number of bytes after the rows (a colour profile) is skipped.
    {"TwoBytesAfterTheRows", raw(kEightRowsBitmap + bytes_after_the_rows(2)), kInputArgument,
     Setup::prior_outputs, kSuccess, 0, bytes(kEightRowsListing), kReversed},
    {"FourBytesAfterTheRows", raw(kEightRowsBitmap + bytes_after_the_rows(4)), kInputArgument,
     Setup::prior_outputs, kSuccess, 0, bytes(kEightRowsListing), kReversed},
    {"ProfileAfterTheRows", raw(kEightRowsBitmap + bytes_after_the_rows(512)), kInputArgument,
     Setup::prior_outputs, kSuccess, 0, bytes(kEightRowsListing), kReversed},
    {"TallestSpriteBeforeManyBytes", raw(kTallestSpriteBeforeManyBytes), kInputArgument,
     Setup::prior_outputs, kSuccess, 0, bytes(kTallestListing), kReversed},
    // Refused since the layout is checked: these once converted, to a listing of header bytes
    // or of no rows at all, or to one that dropped a width's high half.
    {"DataOffsetZero", raw(with_u32(kEightRowsBitmap, kDataOffsetField, 0)), kInputArgument,
     Setup::prior_outputs, kInvalidFormat, 1, kEmpty, kReversed},
    {"DataOffsetPastTheEndWithHeightZero",
     raw(with_u32(sprite_bitmap(kEightRows, 8, 0), kDataOffsetField, 0xFFFFFFF0)), kInputArgument,
     Setup::prior_outputs, kInvalidFormat, 1, kEmpty, kReversed},
    {"HeaderOnlyWithHeightZero", raw(kHeader.substr(0, 24)), kInputArgument, Setup::prior_outputs,
     kInvalidFormat, 1, kEmpty, kReversed},
    {"TopDownHeight", raw(sprite_bitmap(kEightRows, 8, -8)), kInputArgument, Setup::prior_outputs,
     kInvalidFormat, 1, kEmpty, kReversed},
    {"HeightThatWrapsNegative", raw(sprite_bitmap(kEightRows, 8, 16384)), kInputArgument,
     Setup::prior_outputs, kInvalidFormat, 1, kEmpty, kReversed},
    {"WidthWithHighHalfSet", raw(sprite_bitmap(rows_of({0x3C}), 0x10008)), kInputArgument,
     Setup::prior_outputs, kInvalidFormat, 1, kEmpty, kReversed},
    {"PaddingBytesShow",
     raw(sprite_bitmap({{0x00, 0x01}, {0x0F, 0xFF}, {0x00, 0x80}, {0x3C, 0x00, 0xAA, 0xAA}})),
     kInputArgument, Setup::prior_outputs, kSuccess, 0,
     bytes("\t.db %111111111\r\n\t.db %11110000\r\n\t.db %1000000111111111\r\n"
           "\t.db %11000011\r\n"),
     kReversed},
    {"TallestSprite", raw(kTallestSprite), kInputArgument, Setup::prior_outputs, kSuccess, 0,
     bytes(kTallestListing), kReversed},
    // Once 7232 of its 40000 rows; the header says more rows than a sprite has.
    {"HeightThatWrapsToFewerLines", raw(kHeightOf40000), kInputArgument, Setup::prior_outputs,
     kInvalidFormat, 1, kEmpty, kReversed},
    {"UnicodePath",
     named(kUnicodeName, sprite_bitmap(kEightRows)),
     kUnicodeArgument,
     Setup::prior_outputs,
     kSuccess,
     0,
     bytes(kEightRowsListing),
     kReversed,
     {kLinux | kWindows, "DOS names are 8.3 names in one code page"}},
    // One byte after the rows would pair each pixel byte with the wrong neighbour in the
    // scratch copy; it once gave a listing of padding bytes, and is refused.
    {"OddLength", raw(sprite_bitmap({{0x3C, 0x81, 0x00, 0x00}}) + '\x00'), kInputArgument,
     Setup::prior_outputs, kInvalidFormat, 1, kEmpty, kReversed},
    // Real encoders' 1-bit output, each listed as its decoded pixels.
    {"ImageMagickBitmapWithColourProfile", from_fixture("checker-imagemagick-profile.bmp"),
     kInputArgument, Setup::prior_outputs, kSuccess, 0,
     fixture("checker-imagemagick-profile.listing"), kReversed},
    {"PillowBitmap", from_fixture("arrow-pillow.bmp"), kInputArgument, Setup::prior_outputs,
     kSuccess, 0, fixture("arrow-pillow.listing"), kReversed},
    {"GraphicsMagickBitmap", from_fixture("checker-graphicsmagick.bmp"), kInputArgument,
     Setup::prior_outputs, kSuccess, 0, fixture("checker-graphicsmagick.listing"), kReversed},
    {"FfmpegBitmap", from_fixture("arrow-ffmpeg.bmp"), kInputArgument, Setup::prior_outputs,
     kSuccess, 0, fixture("arrow-ffmpeg.listing"), kReversed},
    {"GimpBitmap", from_fixture("arrow-gimp.bmp"), kInputArgument, Setup::prior_outputs, kSuccess,
     0, fixture("arrow-gimp.listing"), kReversed},
    {"GimpBlankSprite", from_fixture("blank-gimp.bmp"), kInputArgument, Setup::prior_outputs,
     kSuccess, 0, fixture("blank-gimp.listing"), kReversed},
};

// Names the row in test output instead of dumping its bytes.
void PrintTo(const Case &c, std::ostream *out) {
    *out << c.name;
}

fs::path fixtures_folder() {
    return BITLOOM_FIXTURES;
}

// Whether the row puts its input into the folder: a fixture, bytes of its own, or the file
// its argument names, empty or not.
bool has_input_file(const Case &c) {
    return !c.input.fixture.empty() || !c.input.bytes.empty() ||
           (!c.arguments.empty() && c.arguments.front() == c.input.name);
}

void replace_by_fifo(const fs::path &path) {
    fs::remove(path);
    if (mkfifo(path.c_str(), 0644) != 0) {
        throw std::runtime_error("cannot make a FIFO at " + path.string());
    }
}

// The wine prefix's link for the drive letter `argument` starts with.
fs::path drive_letter_link(const std::string &argument) {
    const char *prefix = std::getenv("WINEPREFIX");
    const fs::path prefix_folder =
        prefix != nullptr ? fs::path(prefix) : fs::path(std::getenv("HOME")) / ".wine";
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(argument[0])));
    return prefix_folder / "dosdevices" / (std::string(1, letter) + ":");
}

// The drive letter a row maps to its folder, as the start of a name.
std::string drive_letter_of(const Case &c) {
    switch (c.setup) {
    case Setup::folder_is_drive_p:
        return "P:";
    case Setup::folder_is_drive_q:
        return "Q:";
    default:
        return c.arguments.front();
    }
}

void link_drive_letter(const std::string &argument, const fs::path &folder) {
    const fs::path link = drive_letter_link(argument);
    fs::remove(link);
    fs::create_symlink(folder, link);
}

// An argument as the program gets it: kFolder stands for the folder's absolute Windows path
// through drive Z:.
std::string argument_for(const std::string &argument, const fs::path &folder) {
    if (argument.rfind(kFolder, 0) != 0) {
        return argument;
    }
    std::string path = "Z:" + folder.string() + "/" + argument.substr(std::strlen(kFolder));
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// Gives a file the modification time `when`, which DOS shows as its directory stamp.
void stamp(const fs::path &path, std::time_t when) {
    const timespec times[2] = {{when, 0}, {when, 0}};
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
        throw std::runtime_error("cannot stamp " + path.string());
    }
}

// A listing beside the input with these bytes, stamped `later` seconds after the input, at a
// time of day that DOS can show exactly (an even second).
void near_copy(const fs::path &folder, const Case &c, const std::string &bytes, std::time_t later) {
    std::tm noon{};
    noon.tm_year = 2024 - 1900;
    noon.tm_mday = 10;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    const std::time_t when = std::mktime(&noon);
    write_file(folder / "sprite.txt", bytes);
    stamp(folder / c.input.name, when);
    stamp(folder / "sprite.txt", when + later);
}
constexpr std::time_t kADay = 24 * 60 * 60;

void prepare(const fs::path &folder, const Case &c) {
    const bool fresh = c.setup == Setup::fresh_folder || c.setup == Setup::room_for_one_cluster ||
                       c.setup == Setup::room_for_two_clusters || c.setup == Setup::no_room;
    if (!fresh) {
        write_file(folder / "sprite.txt", kPriorListing);
        write_file(folder / "sprite.tmp", kPriorScratch);
    }
    // After the earlier outputs, so that an input named like one of them replaces it.
    if (!c.input.fixture.empty()) {
        fs::copy_file(fixtures_folder() / c.input.fixture, folder / c.input.name,
                      fs::copy_options::overwrite_existing);
    } else if (has_input_file(c)) {
        write_file(folder / c.input.name, c.input.bytes);
    }
    switch (c.setup) {
    case Setup::input_is_folder:
        fs::create_directory(folder / c.arguments.front());
        break;
    case Setup::listing_is_full:
        fs::remove(folder / "sprite.txt");
        fs::create_symlink("/dev/full", folder / "sprite.txt");
        break;
    case Setup::listing_is_null:
        fs::remove(folder / "sprite.txt");
        fs::create_symlink("/dev/null", folder / "sprite.txt");
        break;
    case Setup::scratch_is_full:
        fs::remove(folder / "sprite.tmp");
        fs::create_symlink("/dev/full", folder / "sprite.tmp");
        break;
    case Setup::listing_is_folder:
        fs::remove(folder / "sprite.txt");
        fs::create_directory(folder / "sprite.txt");
        break;
    case Setup::scratch_is_folder:
        fs::remove(folder / "sprite.tmp");
        fs::create_directory(folder / "sprite.tmp");
        break;
    case Setup::listing_read_only:
        fs::permissions(folder / "sprite.txt",
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        hand_over_to_unprivileged(folder);
        break;
    case Setup::scratch_write_only:
        fs::permissions(folder / "sprite.tmp", fs::perms::owner_write);
        hand_over_to_unprivileged(folder);
        break;
    case Setup::with_subfolder:
        fs::create_directory(folder / "sub");
        break;
    case Setup::scratch_links_to_input:
        fs::remove(folder / "sprite.tmp");
        fs::create_symlink(c.input.name, folder / "sprite.tmp");
        break;
    case Setup::listing_hard_links_input:
        fs::remove(folder / "sprite.txt");
        fs::create_hard_link(folder / c.input.name, folder / "sprite.txt");
        break;
    case Setup::listing_is_fifo:
        replace_by_fifo(folder / "sprite.txt");
        break;
    case Setup::scratch_is_fifo:
        replace_by_fifo(folder / "sprite.tmp");
        break;
    case Setup::input_links_to_fifo:
        replace_by_fifo(folder / "fifo");
        fs::remove(folder / c.input.name);
        fs::create_symlink("fifo", folder / c.input.name);
        break;
    case Setup::input_links_to_folder:
        fs::create_directory(folder / "folder");
        fs::remove(folder / c.input.name);
        fs::create_symlink("folder", folder / c.input.name);
        break;
    case Setup::console_into_other_file:
        write_file(folder / "out.txt", "");
        break;
    case Setup::scratch_hard_links_listing:
        fs::remove(folder / "sprite.tmp");
        fs::create_hard_link(folder / "sprite.txt", folder / "sprite.tmp");
        break;
    case Setup::argument_hard_links_input:
        fs::create_hard_link(folder / c.input.name, folder / c.arguments.front());
        break;
    case Setup::argument_links_to_input:
        fs::create_symlink(c.input.name, folder / c.arguments.front());
        break;
    case Setup::drive_letter_for_folder:
    case Setup::folder_is_drive_p:
    case Setup::folder_is_drive_q:
        link_drive_letter(drive_letter_of(c), folder);
        break;
    case Setup::listing_links_to_fifo:
        replace_by_fifo(folder / "fifo");
        fs::remove(folder / "sprite.txt");
        fs::create_symlink("fifo", folder / "sprite.txt");
        break;
    case Setup::scratch_links_to_fifo:
        replace_by_fifo(folder / "fifo");
        fs::remove(folder / "sprite.tmp");
        fs::create_symlink("fifo", folder / "sprite.tmp");
        break;
    case Setup::listing_copy_with_its_stamp:
        near_copy(folder, c, kThirtyTwoRowsBitmap, 0);
        break;
    case Setup::listing_copy_a_day_later:
        near_copy(folder, c, kThirtyTwoRowsBitmap, kADay);
        break;
    case Setup::listing_copy_two_seconds_later:
        near_copy(folder, c, kThirtyTwoRowsBitmap, 2);
        break;
    case Setup::listing_differs_at_byte_0:
        near_copy(folder, c, differing_at(0), 0);
        break;
    case Setup::listing_differs_at_byte_5:
        near_copy(folder, c, differing_at(5), 0);
        break;
    case Setup::listing_differs_at_byte_128:
        near_copy(folder, c, differing_at(128), 0);
        break;
    case Setup::listing_differs_at_byte_140:
    case Setup::listing_differs_at_byte_140_one_free_handle:
    case Setup::listing_differs_at_byte_140_two_free_handles:
        near_copy(folder, c, differing_at(140), 0);
        break;
    default:
        break;
    }
}

std::string input_bytes(const Case &c) {
    return c.input.fixture.empty() ? c.input.bytes : read_file(fixtures_folder() / c.input.fixture);
}

std::string lower_case(std::string name) {
    for (char &ch : name) {
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    return name;
}

// DOS matches names without regard to case, and DOSBox gives a file it creates an
// upper-case name on the host.
fs::path file_in(const fs::path &folder, const std::string &name) {
    if (target().dos_names()) {
        for (const auto &entry : fs::directory_iterator(folder)) {
            if (lower_case(entry.path().filename().string()) == name) {
                return entry.path();
            }
        }
    }
    return folder / name;
}

void expect_file(const fs::path &path, const Expected &expected, const Case &c,
                 const std::string &prior) {
    SCOPED_TRACE(path.filename().string());
    switch (expected.kind) {
    case Expected::absent:
        EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
        return;
    case Expected::as_set_up:
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path)) || fs::is_directory(path) ||
                    fs::is_fifo(path));
        return;
    case Expected::console:
        return;
    case Expected::prior:
        EXPECT_EQ(read_file(path), prior);
        return;
    case Expected::bytes:
        EXPECT_EQ(read_file(path), expected.text);
        break;
    case Expected::fixture:
        EXPECT_EQ(read_file(path), read_file(fixtures_folder() / expected.text));
        break;
    case Expected::reversed_input:
        EXPECT_EQ(read_file(path), reference_reversal(input_bytes(c)));
        break;
    case Expected::input:
        EXPECT_EQ(read_file(path), input_bytes(c));
        break;
    }
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
}

std::set<std::string> names_in(const fs::path &folder) {
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        names.insert(target().dos_names() ? lower_case(name) : name);
    }
    return names;
}

std::string console_text(const std::string &lines) {
    if (!target().console_crlf()) {
        return lines;
    }
    std::string text;
    for (char ch : lines) {
        text += ch == '\n' ? "\r\n" : std::string(1, ch);
    }
    return text;
}

class Conversion : public testing::TestWithParam<Case> {};

bool runs_here(const Where &where) {
    return (where.systems & target().system) != 0;
}

// What the program reads on standard input: nothing, or the input through a pipe or a file.
StandardInput standard_input(const fs::path &folder, const Case &c) {
    switch (c.setup) {
    case Setup::input_on_stdin_pipe:
        return {StandardInput::pipe, input_bytes(c)};
    case Setup::input_on_stdin_file:
        return {StandardInput::file, (folder / c.input.name).string()};
    default:
        return {};
    }
}

// The room a row gives, in clusters of 2048 bytes; 0 for a folder without a limit.
int clusters_of_room(Setup setup) {
    switch (setup) {
    case Setup::room_for_one_cluster:
        return 1;
    case Setup::room_for_two_clusters:
    case Setup::file_size_limit_with_signal:
        return 2;
    default:
        return 0;
    }
}

// The file in the row's folder that the shell redirects the program's console into, if any.
struct Redirection {
    std::string file;
    bool appends;
};
Redirection console_redirection(Setup setup) {
    switch (setup) {
    case Setup::console_into_listing:
        return {"sprite.txt", false};
    case Setup::console_appended_to_listing:
        return {"sprite.txt", true};
    case Setup::console_into_scratch:
        return {"sprite.tmp", false};
    case Setup::console_into_other_file:
        return {"out.txt", false};
    default:
        return {"", false};
    }
}
constexpr std::uint64_t kClusterSize = 2048;

// What the DOS runners are told for a row's setup: a variable of theirs and its value.
struct DosSetting {
    Setup setup;
    const char *variable;
    const char *value;
};
const DosSetting kDosSettings[] = {
    {Setup::room_for_one_cluster, "BITLOOM_DOS_FREE_CLUSTERS", "1"},
    {Setup::room_for_two_clusters, "BITLOOM_DOS_FREE_CLUSTERS", "2"},
    {Setup::no_room, "BITLOOM_DOS_FREE_CLUSTERS", "0"},
    {Setup::listing_read_only_attribute, "BITLOOM_DOS_READ_ONLY", "SPRITE.TXT"},
    {Setup::disk_write_protected, "BITLOOM_DOS_WRITE_PROTECTED", "1"},
    {Setup::dos_version_2_11, "BITLOOM_DOS_VERSION", "2 11"},
    {Setup::esp_left_set, "BITLOOM_DOS_ESP_LEFT_SET", "1"},
    {Setup::memory_12_kib, "BITLOOM_DOS_MEMORY_KIB", "12"},
    {Setup::memory_32_kib, "BITLOOM_DOS_MEMORY_KIB", "32"},
    {Setup::processor_8086, "BITLOOM_DOSBOXX_CPU", "8086"},
    {Setup::processor_286, "BITLOOM_DOSBOXX_CPU", "286"},
    {Setup::processor_386, "BITLOOM_DOSBOXX_CPU", "386"},
    {Setup::console_into_listing, "BITLOOM_DOS_CONSOLE", ">SPRITE.TXT"},
    {Setup::console_appended_to_listing, "BITLOOM_DOS_CONSOLE", ">>SPRITE.TXT"},
    {Setup::console_into_scratch, "BITLOOM_DOS_CONSOLE", ">SPRITE.TMP"},
    {Setup::console_into_other_file, "BITLOOM_DOS_CONSOLE", ">OUT.TXT"},
    {Setup::two_free_handles, "BITLOOM_DOS_FREE_HANDLES", "2"},
    {Setup::listing_differs_at_byte_140_one_free_handle, "BITLOOM_DOS_FREE_HANDLES", "1"},
    {Setup::listing_differs_at_byte_140_two_free_handles, "BITLOOM_DOS_FREE_HANDLES", "2"},
    {Setup::disk_write_protected_during_listing, "BITLOOM_FREEDOS_PROTECT_DURING_LISTING", "1"},
};
constexpr char kImageVariable[] = "BITLOOM_DOS_IMAGE";
constexpr char kSecondDriveVariable[] = "BITLOOM_DOS_SECOND_DRIVE";

// Tells the DOS runner where to put the row's folder and how to set it up.
void set_dos_drive(const Case &c) {
    for (const DosSetting &setting : kDosSettings) {
        if (setting.setup == c.setup) {
            setenv(setting.variable, setting.value, 1);
        }
    }
    if (c.dos == DosDrive::fat_image) {
        setenv(kImageVariable, "1", 1);
    }
    if (c.dos == DosDrive::second_letter) {
        setenv(kSecondDriveVariable, "E", 1);
    }
}

void unset_dos_drive() {
    for (const DosSetting &setting : kDosSettings) {
        unsetenv(setting.variable);
    }
    unsetenv(kImageVariable);
    unsetenv(kSecondDriveVariable);
}

TEST_P(Conversion, LeavesConsoleExitCodeAndFilesAsExpected) {
    const Case &c = GetParam();
    if (!runs_here(c.where)) {
        GTEST_SKIP() << c.where.reason;
    }
    const ScratchDirectory folder;
    prepare(folder.path, c);
    const std::set<std::string> names_before = names_in(folder.path);

    std::vector<std::string> command = target().command;
    for (const std::string &argument : c.arguments) {
        command.push_back(argument_for(argument, folder.path));
    }
    ChildSetup child;
    child.input = standard_input(folder.path, c);
    const Redirection redirection = console_redirection(c.setup);
    child.unprivileged =
        c.setup == Setup::listing_read_only || c.setup == Setup::scratch_write_only;
    if (child.unprivileged && !can_run_unprivileged(command.front())) {
        GTEST_SKIP() << "this process is root and cannot run the program as another user";
    }
    if (target().dos_names()) {
        set_dos_drive(c);
    } else {
        child.file_size_limit = clusters_of_room(c.setup) > 0 ? kClusterSize : 0;
        child.file_size_signal = c.setup == Setup::file_size_limit_with_signal;
        child.console_file = redirection.file;
        child.console_appends = redirection.appends;
    }
    const ProcessResult result = run_process(folder.path, command, child);
    if (c.setup == Setup::drive_letter_for_folder || c.setup == Setup::folder_is_drive_p ||
        c.setup == Setup::folder_is_drive_q) {
        fs::remove(drive_letter_link(drive_letter_of(c)));
    }
    if (child.unprivileged) {
        // Back to modes under which the files can be checked.
        fs::permissions(folder.path / "sprite.tmp", fs::perms::owner_read, fs::perm_options::add);
    }
    unset_dos_drive();

    std::string console = result.out;
    if (!redirection.file.empty()) {
        EXPECT_EQ(result.out, "") << "the console was redirected";
        console = read_file(file_in(folder.path, redirection.file));
        if (redirection.appends) {
            EXPECT_EQ(console.substr(0, std::strlen(kPriorListing)), kPriorListing);
            console.erase(0, std::strlen(kPriorListing));
        }
    }
    EXPECT_EQ(console, console_text(c.banner ? kBanner + c.console : c.console));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_code, c.exit_code);
    expect_file(file_in(folder.path, "sprite.txt"), c.listing, c, kPriorListing);
    expect_file(file_in(folder.path, "sprite.tmp"), c.scratch, c, kPriorScratch);

    // Nothing ever writes to the bitmap. What a link leads to that is no file is not read.
    const fs::path input = file_in(folder.path, lower_case(c.input.name));
    if (has_input_file(c) && fs::is_regular_file(input)) {
        EXPECT_EQ(read_file(input), input_bytes(c)) << "the input changed";
    }

    std::set<std::string> names_after = names_in(folder.path);
    names_after.erase("sprite.txt");
    names_after.erase("sprite.tmp");
    names_after.insert(names_before.begin(), names_before.end());
    EXPECT_EQ(names_after.size(), names_before.size()) << "the run left other files behind";
}

INSTANTIATE_TEST_SUITE_P(Cases, Conversion, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &row) { return row.param.name; });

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

// The bitmap's name changes between a regular file and a FIFO while the program runs: what it
// opens must be what it tested, so no run waits on the FIFO, and each either converts the
// file or refuses.
TEST(NameThatChanges, BetweenAFileAndAFifoNeverMakesARunWait) {
    if (target().system != kLinux) {
        GTEST_SKIP() << "FIFOs are Linux files";
    }
    const ScratchDirectory folder;
    write_file(folder.path / "file", kEightRowsBitmap);
    replace_by_fifo(folder.path / "fifo");
    const Flipper flipper(folder.path, kInputName, "file", "fifo");
    constexpr int kRuns = 30;
    constexpr int kRunSeconds = 5;
    for (int run = 0; run < kRuns; ++run) {
        ChildSetup child;
        child.seconds = kRunSeconds;
        std::vector<std::string> command = target().command;
        command.emplace_back(kInputName);
        const ProcessResult result = run_process(folder.path, command, child);
        ASSERT_NE(result.exit_code, -1)
            << "run " << run << " did not end in " << kRunSeconds << " s";
        if (result.exit_code == 0) {
            EXPECT_EQ(read_file(folder.path / "sprite.txt"), kEightRowsListing) << "run " << run;
        } else {
            EXPECT_EQ(result.out, kBanner + std::string(kErrorOpening)) << "run " << run;
        }
    }
}

} // namespace
} // namespace bitloom::test

// Keeps wine's own messages off the program's standard error, skips the optional
// components a new prefix would wait minutes for, and lets wine read the arguments as UTF-8.
void quiet_emulator() {
    setenv("WINEDEBUG", "-all", 0);
    setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 0);
    setenv("LC_ALL", "C.UTF-8", 0);
}

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    using bitloom::test::target;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option.rfind("--bitloom=", 0) == 0) {
            target().command.back() = option.substr(std::strlen("--bitloom="));
        } else if (option.rfind("--emulator=", 0) == 0) {
            target().command.insert(target().command.begin(),
                                    option.substr(std::strlen("--emulator=")));
            quiet_emulator();
        } else if (option == "--windows") {
            target().system = bitloom::test::kWindows;
        } else if (option == "--dos") {
            target().system = bitloom::test::kDosBox;
        } else if (option == "--freedos") {
            target().system = bitloom::test::kFreeDos;
        } else if (option == "--dosboxx") {
            target().system = bitloom::test::kDosBoxX;
        } else {
            std::fprintf(stderr, "unknown option %s\n", option.c_str());
            return 2;
        }
    }
    return RUN_ALL_TESTS();
}
