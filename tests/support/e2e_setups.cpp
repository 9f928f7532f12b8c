#include "e2e_setups.hpp"

#include "support/console_texts.hpp"

#include <cstring>
#include <ctime>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace bitloom::test::e2e {

namespace {

constexpr std::uint64_t kClusterSize = 2048;
constexpr std::time_t kADay = std::time_t{24} * 60 * 60;
constexpr std::size_t kNoByte = static_cast<std::size_t>(-1);

void replace_by_link(const fs::path &link, const fs::path &target) {
    fs::remove(link);
    fs::create_symlink(target, link);
}

void make_argument_a_folder(const fs::path &folder, const Case &row) {
    fs::create_directory(folder / row.argv.front());
}

void make_subfolder(const fs::path &folder, const Case & /*row*/) {
    fs::create_directory(folder / "sub");
}

void link_listing_to_full(const fs::path &folder, const Case & /*row*/) {
    replace_by_link(folder / "sprite.txt", "/dev/full");
}

void link_scratch_to_full(const fs::path &folder, const Case & /*row*/) {
    replace_by_link(folder / "sprite.tmp", "/dev/full");
}

void link_listing_to_null(const fs::path &folder, const Case & /*row*/) {
    replace_by_link(folder / "sprite.txt", "/dev/null");
}

void make_listing_a_folder(const fs::path &folder, const Case & /*row*/) {
    fs::remove(folder / "sprite.txt");
    fs::create_directory(folder / "sprite.txt");
}

void make_scratch_a_folder(const fs::path &folder, const Case & /*row*/) {
    fs::remove(folder / "sprite.tmp");
    fs::create_directory(folder / "sprite.tmp");
}

void link_scratch_to_input(const fs::path &folder, const Case &row) {
    replace_by_link(folder / "sprite.tmp", row.file.name);
}

void hard_link_listing_to_input(const fs::path &folder, const Case &row) {
    fs::remove(folder / "sprite.txt");
    fs::create_hard_link(folder / row.file.name, folder / "sprite.txt");
}

void make_listing_read_only(const fs::path &folder, const Case & /*row*/) {
    fs::permissions(folder / "sprite.txt",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

void make_scratch_write_only(const fs::path &folder, const Case & /*row*/) {
    fs::permissions(folder / "sprite.tmp", fs::perms::owner_write);
}

void make_listing_a_fifo(const fs::path &folder, const Case & /*row*/) {
    replace_by_fifo(folder / "sprite.txt");
}

void make_scratch_a_fifo(const fs::path &folder, const Case & /*row*/) {
    replace_by_fifo(folder / "sprite.tmp");
}

void link_input_to_fifo(const fs::path &folder, const Case &row) {
    replace_by_fifo(folder / "fifo");
    replace_by_link(folder / row.file.name, "fifo");
}

void link_input_to_folder(const fs::path &folder, const Case &row) {
    fs::create_directory(folder / "folder");
    replace_by_link(folder / row.file.name, "folder");
}

void link_listing_to_fifo(const fs::path &folder, const Case & /*row*/) {
    replace_by_fifo(folder / "fifo");
    replace_by_link(folder / "sprite.txt", "fifo");
}

void link_scratch_to_fifo(const fs::path &folder, const Case & /*row*/) {
    replace_by_fifo(folder / "fifo");
    replace_by_link(folder / "sprite.tmp", "fifo");
}

void make_other_console_file(const fs::path &folder, const Case & /*row*/) {
    write_file(folder / "out.txt", "");
}

void hard_link_scratch_to_listing(const fs::path &folder, const Case & /*row*/) {
    fs::remove(folder / "sprite.tmp");
    fs::create_hard_link(folder / "sprite.txt", folder / "sprite.tmp");
}

void link_listing_to_missing_scratch(const fs::path &folder, const Case & /*row*/) {
    fs::remove(folder / "sprite.tmp");
    replace_by_link(folder / "sprite.txt", "sprite.tmp");
}

void hard_link_argument_to_input(const fs::path &folder, const Case &row) {
    fs::create_hard_link(folder / row.file.name, folder / row.argv.front());
}

void link_argument_to_input(const fs::path &folder, const Case &row) {
    fs::create_symlink(row.file.name, folder / row.argv.front());
}

// Gives a file the modification time `when`, which DOS shows as its directory stamp.
void stamp(const fs::path &path, std::time_t when) {
    const timespec times[2] = {{when, 0}, {when, 0}};
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
        throw std::runtime_error("cannot stamp " + path.string());
    }
}

// 2040-01-01 00:00 UTC, past 2038-01-19, the last day a 32-bit time_t holds.
constexpr std::time_t k2040 = 2208988800;

void date_files_after_2038(const fs::path &folder, const Case &row) {
    stamp(folder / row.file.name, k2040);
    stamp(folder / "sprite.txt", k2040);
    stamp(folder / "sprite.tmp", k2040);
}

// An earlier run's sprite.tmp left 3 GiB long, sparse: past what a 32-bit file offset holds.
void grow_scratch_past_2_gib(const fs::path &folder, const Case & /*row*/) {
    constexpr std::uintmax_t kThreeGiB = std::uintmax_t{3} << 30U;
    fs::resize_file(folder / "sprite.tmp", kThreeGiB);
}

// A bitmap 3 GiB long, sparse, with no signature, in a folder of its own, large/.
void make_bitmap_past_2_gib(const fs::path &folder, const Case & /*row*/) {
    constexpr std::uintmax_t kThreeGiB = std::uintmax_t{3} << 30U;
    fs::create_directory(folder / "large");
    write_file(folder / "large" / "past-2-gib.bmp", "no bitmap");
    fs::resize_file(folder / "large" / "past-2-gib.bmp", kThreeGiB);
}

// How a copy of the input differs from it: stamped `later` seconds after it, and with the byte
// at `changed` (kNoByte: none) changed.
struct ListingCopy {
    std::time_t later;
    std::size_t changed;
};

// A listing beside the input with its bytes, as `copy` says, the input stamped at a time of day
// that DOS can show exactly (an even second).
void copy_input_to_listing(const fs::path &folder, const Case &row, ListingCopy copy) {
    std::tm noon{};
    noon.tm_year = 2024 - 1900;
    noon.tm_mday = 10;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    const std::time_t when = std::mktime(&noon);
    std::string bytes = row.file.bytes;
    if (copy.changed < bytes.size()) {
        bytes[copy.changed] = static_cast<char>(bytes[copy.changed] ^ kChangedBits);
    }
    write_file(folder / "sprite.txt", bytes);
    stamp(folder / row.file.name, when);
    stamp(folder / "sprite.txt", when + copy.later);
}

void copy_with_its_stamp(const fs::path &folder, const Case &row) {
    copy_input_to_listing(folder, row, {0, kNoByte});
}

void copy_a_day_later(const fs::path &folder, const Case &row) {
    copy_input_to_listing(folder, row, {kADay, kNoByte});
}

void copy_two_seconds_later(const fs::path &folder, const Case &row) {
    copy_input_to_listing(folder, row, {2, kNoByte});
}

template <std::size_t kByte> void copy_differing_at(const fs::path &folder, const Case &row) {
    copy_input_to_listing(folder, row, {0, kByte});
}

void link_listing_to_own_console(const fs::path &folder, const Case & /*row*/) {
    replace_by_link(folder / "sprite.txt", "/proc/self/fd/1");
}

void link_scratch_to_missing_file(const fs::path &folder, const Case & /*row*/) {
    replace_by_link(folder / "sprite.tmp", "nowhere.tmp");
}

// The program's console a pipe, read by cat, rather than the file the harness captures it in;
// the exit code is still the program's.
const std::vector<std::string> kConsoleThroughAPipe{"/bin/bash", "-c",
                                                    "set -o pipefail; \"$@\" | cat", "bash"};

// The program under strace, with its calls of `call` on `path` injected as `injection` says.
std::vector<std::string> under_strace(const std::string &call, const std::string &path,
                                      const std::string &injection) {
    return {"/bin/sh", "-c",
            kStraceWatching + path + "\" -e trace=" + call + " -e " + injection + " \"$@\"", "sh"};
}

// Every lock of the listing refused with `error`, as a file system that keeps no locks or one
// that another run holds refuses it; 32-bit programs make the call as fcntl64.
std::vector<std::string> with_listing_lock_failing(const std::string &error) {
    return under_strace("fcntl,fcntl64", "sprite.txt", "inject=fcntl,fcntl64:error=" + error);
}

void hard_link_input_into_subfolder(const fs::path &folder, const Case &row) {
    fs::create_directory(folder / "sub");
    fs::create_hard_link(folder / row.file.name, folder / "sub" / "pic.bmp");
}

void hard_link_scratch_into_subfolder(const fs::path &folder, const Case & /*row*/) {
    fs::create_directory(folder / "sub");
    fs::create_hard_link(folder / "sprite.tmp", folder / "sub" / "out.txt");
}

void link_scratch_to_missing_listing(const fs::path &folder, const Case & /*row*/) {
    fs::remove(folder / "sprite.txt");
    replace_by_link(folder / "sprite.tmp", "sprite.txt");
}

// wine keeps the attributes a host file's mode cannot show in this extended attribute, as a
// number in hexadecimal.
constexpr char kDosAttributes[] = "user.DOSATTRIB";
constexpr char kHidden[] = "0x2";
constexpr char kSystem[] = "0x4";

void give_attribute(const fs::path &path, const char *attribute) {
    if (setxattr(path.c_str(), kDosAttributes, attribute, std::strlen(attribute), 0) != 0) {
        throw std::runtime_error("cannot give " + path.string() + " the attribute " + attribute);
    }
}

void hide_listing(const fs::path &folder, const Case & /*row*/) {
    give_attribute(folder / "sprite.txt", kHidden);
}

void make_listing_a_system_file(const fs::path &folder, const Case & /*row*/) {
    give_attribute(folder / "sprite.txt", kSystem);
}

void hide_scratch(const fs::path &folder, const Case & /*row*/) {
    give_attribute(folder / "sprite.tmp", kHidden);
}

void make_scratch_a_system_file(const fs::path &folder, const Case & /*row*/) {
    give_attribute(folder / "sprite.tmp", kSystem);
}

constexpr int kUserFiles = 20;

// Files of the user's, each with bytes of its own, which a run must leave as they are.
void make_user_files(const fs::path &folder, const Case & /*row*/) {
    for (int i = 1; i <= kUserFiles; ++i) {
        const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
        write_file(folder / ("user" + number + ".txt"), "the user's file " + number + "\r\n");
    }
}

void make_notes(const fs::path &folder, const Case & /*row*/) {
    write_file(folder / "notes.txt", "not a bitmap\r\n");
}

// `count` notes of the user's, NOTE001.TXT on, each with bytes of its own.
void write_notes(const fs::path &folder, int count) {
    for (int i = 1; i <= count; ++i) {
        std::string number = std::to_string(i);
        number.insert(0, 3 - number.size(), '0');
        write_file(folder / ("note" + number + ".txt"), "note " + number + "\r\n");
    }
}

// A hundred notes: on a floppy they fill most of the root directory, whose entries a file
// written into it would overwrite.
void make_hundred_notes(const fs::path &folder, const Case & /*row*/) {
    write_notes(folder, 100);
}

// 109 notes: with the bitmap, the runner's filler and sprite.txt, 112 entries, which fill 7
// clusters of 512 bytes of a FAT32 root directory to the last entry, so that sprite.tmp's
// entry needs an eighth.
void make_notes_that_fill_the_root(const fs::path &folder, const Case & /*row*/) {
    write_notes(folder, 109);
}

// A fresh folder of notes on a floppy of `kib` KiB with `free` clusters free.
Setup floppy_with_notes(const char *kib, const char *free) {
    return Setup()
        .fresh_folder()
        .prepared_by(make_hundred_notes)
        .dos_variable("BITLOOM_DOS_DISK", kib)
        .dos_variable("BITLOOM_DOS_FREE_CLUSTERS", free);
}

// A fresh folder of notes on a FAT16 hard disk of clusters of `kib` KiB with `free` free.
Setup fat16_with_notes(const char *kib, const char *free) {
    return Setup()
        .fresh_folder()
        .prepared_by(make_hundred_notes)
        .dos_variable("BITLOOM_DOS_FAT16_CLUSTER_KIB", kib)
        .dos_variable("BITLOOM_DOS_FREE_CLUSTERS", free);
}

// A fresh folder of notes that fill a FAT32 root directory, with `free` clusters free.
Setup fat32_with_a_full_root(const char *free) {
    return Setup()
        .fresh_folder()
        .prepared_by(make_notes_that_fill_the_root)
        .dos_variable("BITLOOM_DOS_FAT32", "1")
        .dos_variable("BITLOOM_DOS_FREE_CLUSTERS", free);
}

// A sprite.txt of 72 lines from an earlier run, and a log.txt that the banner makes as long.
void make_log_as_long_as_the_listing_less_the_banner(const fs::path &folder, const Case & /*row*/) {
    std::string listing;
    for (int i = 0; i < 72; ++i) {
        listing += "\t.db %01011010\r\n";
    }
    write_file(folder / "sprite.txt", listing);
    write_file(folder / "log.txt", std::string(listing.size() - with_crlf(kBanner).size(), 'l'));
}

// A sprite.txt that holds what the console holds once the banner is written, and an out.txt for
// the console.
void make_listing_of_the_banners_length(const fs::path &folder, const Case &row) {
    write_file(folder / "sprite.txt", with_crlf(kBanner));
    make_other_console_file(folder, row);
}

// Whether the command ends with exit code 0, run in a scratch folder of its own.
bool command_succeeds(const std::vector<std::string> &command) {
    const ScratchDirectory folder;
    return run_process(folder.path, command).exit_code == 0;
}

// Why the run cannot have a mount namespace of its own here, or nullptr when it can.
const char *mount_namespace_unavailable() {
    if (geteuid() != 0) {
        return "a mount namespace of one's own needs root";
    }
    if (!on_path("unshare")) {
        return "no unshare (util-linux)";
    }
    if (!command_succeeds({"unshare", "-m", "--propagation", "private", "true"})) {
        return "unshare -m fails here";
    }
    return nullptr;
}

bool fuse_available() {
    const int descriptor = open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    close(descriptor);
    return true;
}

// Why the folder cannot be moved onto exFAT here (tests/support/run-on-exfat.sh), or nullptr.
const char *exfat_unavailable() {
    if (const char *why_not = mount_namespace_unavailable()) {
        return why_not;
    }
    if (!on_path("mount.exfat-fuse") || !on_path("mkfs.exfat") || !on_path("losetup")) {
        return "no exfat-fuse, exfatprogs or losetup";
    }
    if (!fuse_available()) {
        return "no FUSE: /dev/fuse cannot be opened";
    }
    // exfat-fuse refuses an image file as root: it needs a loop device.
    if (!command_succeeds({"losetup", "-f"})) {
        return "no loop device can be had (losetup -f)";
    }
    return nullptr;
}

// Why the folder cannot be seen through sshfs here (tests/support/run-through-sshfs.sh), or
// nullptr.
const char *sshfs_unavailable() {
    if (const char *why_not = mount_namespace_unavailable()) {
        return why_not;
    }
    if (!on_path("sshfs") || !on_path("ssh-keygen") || access("/usr/sbin/sshd", X_OK) != 0) {
        return "no sshfs, ssh-keygen or /usr/sbin/sshd (openssh-server)";
    }
    if (!fuse_available()) {
        return "no FUSE: /dev/fuse cannot be opened";
    }
    return nullptr;
}

// A script of tests/support, run by its own #! line.
std::string support_script(const char *name) {
    return std::string(BITLOOM_TEST_SCRIPTS) + "/" + name;
}

// The program run with its folder on exFAT, once or, with "twice", after a first run there.
std::vector<std::string> on_exfat(const char *runs) {
    return {"unshare", "-m", "--propagation", "private", support_script("run-on-exfat.sh"), runs};
}

// The program run in its folder while ../m shows the folder through sshfs, its console into
// `console` when that is not empty.
std::vector<std::string> beside_sshfs(const char *console) {
    return {"unshare", "-m", "--propagation", "private", support_script("run-through-sshfs.sh"),
            console};
}

} // namespace

const Setup kFreshFolder = Setup().fresh_folder();
const Setup kPriorOutputs = Setup();
const Setup kInputIsFolder = Setup().prepared_by(make_argument_a_folder);
const Setup kWithSubfolder = Setup().prepared_by(make_subfolder);
const Setup kListingIsFull = Setup().prepared_by(link_listing_to_full);
const Setup kScratchIsFull = Setup().prepared_by(link_scratch_to_full);
const Setup kListingIsNull = Setup().prepared_by(link_listing_to_null);
const Setup kListingIsFolder = Setup().prepared_by(make_listing_a_folder);
const Setup kScratchIsFolder = Setup().prepared_by(make_scratch_a_folder);
const Setup kScratchLinksToInput = Setup().prepared_by(link_scratch_to_input);
const Setup kListingHardLinksInput = Setup().prepared_by(hard_link_listing_to_input);
const Setup kInputOnStdinPipe = Setup().standard_input(StandardInput::pipe);
const Setup kInputOnStdinFile = Setup().standard_input(StandardInput::file);
const Setup kListingReadOnly = Setup().prepared_by(make_listing_read_only).unprivileged();
const Setup kScratchWriteOnly = Setup().prepared_by(make_scratch_write_only).unprivileged();
const Setup kRoomForOneCluster = Setup()
                                     .fresh_folder()
                                     .file_size_limit(kClusterSize)
                                     .dos_variable("BITLOOM_DOS_FREE_CLUSTERS", "1");
const Setup kRoomForTwoClusters = Setup()
                                      .fresh_folder()
                                      .file_size_limit(kClusterSize)
                                      .dos_variable("BITLOOM_DOS_FREE_CLUSTERS", "2");
const Setup kNoRoom = Setup()
                          .fresh_folder()
                          .prepared_by(make_user_files)
                          .dos_variable("BITLOOM_DOS_FREE_CLUSTERS", "0");
const Setup kListingIsFifo = Setup().prepared_by(make_listing_a_fifo);
const Setup kScratchIsFifo = Setup().prepared_by(make_scratch_a_fifo);
const Setup kInputLinksToFifo = Setup().prepared_by(link_input_to_fifo);
const Setup kInputLinksToFolder = Setup().prepared_by(link_input_to_folder);
const Setup kListingLinksToFifo = Setup().prepared_by(link_listing_to_fifo);
const Setup kScratchLinksToFifo = Setup().prepared_by(link_scratch_to_fifo);
const Setup kListingReadOnlyAttribute = Setup().dos_variable("BITLOOM_DOS_READ_ONLY", "SPRITE.TXT");
const Setup kListingHiddenAttribute = Setup().dos_variable("BITLOOM_DOS_HIDDEN", "SPRITE.TXT");
const Setup kDiskWriteProtected = Setup().dos_variable("BITLOOM_DOS_WRITE_PROTECTED", "1");
const Setup kDosVersion211 = Setup().dos_variable("BITLOOM_DOS_VERSION", "2 11");
const Setup kEspLeftSet = Setup().dos_variable("BITLOOM_DOS_ESP_LEFT_SET", "1");
const Setup kMemory12KiB = Setup().dos_variable("BITLOOM_DOS_MEMORY_KIB", "12");
const Setup kMemory32KiB = Setup().dos_variable("BITLOOM_DOS_MEMORY_KIB", "32");
const Setup kProcessor8086 = Setup().dos_variable("BITLOOM_DOSBOXX_CPU", "8086");
const Setup kProcessor286 = Setup().dos_variable("BITLOOM_DOSBOXX_CPU", "286");
const Setup kProcessor386 = Setup().dos_variable("BITLOOM_DOSBOXX_CPU", "386");
const Setup kConsoleIntoListing =
    Setup().console_into("sprite.txt").dos_variable("BITLOOM_DOS_CONSOLE", ">SPRITE.TXT");
const Setup kConsoleAppendedToListing =
    Setup().console_into("sprite.txt", true).dos_variable("BITLOOM_DOS_CONSOLE", ">>SPRITE.TXT");
const Setup kConsoleIntoScratch =
    Setup().console_into("sprite.tmp").dos_variable("BITLOOM_DOS_CONSOLE", ">SPRITE.TMP");
const Setup kConsoleIntoOtherFile = Setup()
                                        .prepared_by(make_other_console_file)
                                        .console_into("out.txt")
                                        .dos_variable("BITLOOM_DOS_CONSOLE", ">OUT.TXT");
const Setup kScratchHardLinksListing = Setup().prepared_by(hard_link_scratch_to_listing);
const Setup kListingLinksToMissingScratch = Setup().prepared_by(link_listing_to_missing_scratch);
const Setup kArgumentHardLinksInput = Setup().prepared_by(hard_link_argument_to_input);
const Setup kArgumentLinksToInput = Setup().prepared_by(link_argument_to_input);
const Setup kFolderIsDriveP = Setup().drive_letter("P:");
const Setup kFolderIsDriveQ = Setup().drive_letter("Q:");
const Setup kFolderIsDriveR = Setup().drive_letter("R:");
const Setup kFolderIsDriveS = Setup().drive_letter("S:");
const Setup kFolderIsDriveT = Setup().drive_letter("T:");
const Setup kFileSizeLimitWithSignal = Setup().file_size_limit(kClusterSize, true);

const Setup kTwoFreeHandles = Setup().dos_variable("BITLOOM_DOS_FREE_HANDLES", "2");
const Setup kListingCopyWithItsStamp = Setup().prepared_by(copy_with_its_stamp);
const Setup kListingCopyADayLater = Setup().prepared_by(copy_a_day_later);
const Setup kListingCopyTwoSecondsLater = Setup().prepared_by(copy_two_seconds_later);
const Setup kListingDiffersAtByte0 = Setup().prepared_by(copy_differing_at<0>);
const Setup kListingDiffersAtByte5 = Setup().prepared_by(copy_differing_at<5>);
const Setup kListingDiffersAtByte128 = Setup().prepared_by(copy_differing_at<128>);
const Setup kListingDiffersAtByte140 = Setup().prepared_by(copy_differing_at<140>);
const Setup kListingDiffersAtByte140OneFreeHandle =
    Setup().prepared_by(copy_differing_at<140>).dos_variable("BITLOOM_DOS_FREE_HANDLES", "1");
const Setup kListingDiffersAtByte140TwoFreeHandles =
    Setup().prepared_by(copy_differing_at<140>).dos_variable("BITLOOM_DOS_FREE_HANDLES", "2");
const Setup kDiskWriteProtectedDuringListing =
    Setup().dos_variable("BITLOOM_FREEDOS_PROTECT_DURING_LISTING", "1");
const Setup kDosVersion320 = Setup().dos_variable("BITLOOM_DOS_VERSION", "3 20");
const Setup kDosVersion330 = Setup().dos_variable("BITLOOM_DOS_VERSION", "3 30");
const Setup kDosVersion331 = Setup().dos_variable("BITLOOM_DOS_VERSION", "3 31");
const Setup kInputLinkedOnDriveU =
    Setup().prepared_by(hard_link_input_into_subfolder).drive_letter("U:", "sub");
const Setup kInputLinkedOnDriveV =
    Setup().prepared_by(hard_link_input_into_subfolder).drive_letter("V:", "sub");
const Setup kConsoleAppendedToScratchOnDriveW = Setup()
                                                    .prepared_by(hard_link_scratch_into_subfolder)
                                                    .console_into("sub/out.txt", true)
                                                    .console_by_cmd()
                                                    .drive_letter("W:", "sub");
const Setup kScratchLinksToMissingListing = Setup().prepared_by(link_scratch_to_missing_listing);
const Setup kListingHiddenOnTheHost = Setup().prepared_by(hide_listing);
const Setup kListingSystemOnTheHost = Setup().prepared_by(make_listing_a_system_file);
const Setup kScratchHiddenOnTheHost = Setup().prepared_by(hide_scratch);
const Setup kScratchSystemOnTheHost = Setup().prepared_by(make_scratch_a_system_file);
const Setup kListingModeReadOnly = Setup().prepared_by(make_listing_read_only);
const Setup kConsoleIsNullAndListingLinksToIt =
    Setup().prepared_by(link_listing_to_null).console_into("/dev/null");
const Setup kFilesDatedAfter2038 = Setup().prepared_by(date_files_after_2038);
const Setup kScratchLeftOver2GiB = Setup().prepared_by(grow_scratch_past_2_gib);
const Setup kBitmapPast2GiB = Setup().prepared_by(make_bitmap_past_2_gib);
const Setup kFolderOnExfat = Setup().runs_under(on_exfat("once")).needs(exfat_unavailable);
const Setup kSecondRunOnExfat = Setup().runs_under(on_exfat("twice")).needs(exfat_unavailable);
const Setup kFolderOnExfatIsDriveK =
    Setup().runs_under(on_exfat("once")).needs(exfat_unavailable).drive_letter("K:");
const Setup kFolderOnExfatIsDriveL =
    Setup().runs_under(on_exfat("once")).needs(exfat_unavailable).drive_letter("L:");
const Setup kFolderAlsoThroughSshfs = Setup().runs_under(beside_sshfs("")).needs(sshfs_unavailable);
const Setup kConsoleIntoListingThroughSshfs = Setup()
                                                  .runs_under(beside_sshfs("../m/sprite.txt"))
                                                  .console_into("sprite.txt")
                                                  .console_by_wrapper()
                                                  .needs(sshfs_unavailable);
const Setup kSshfsMountIsDriveM =
    Setup().runs_under(beside_sshfs("")).needs(sshfs_unavailable).drive_letter("M:", "../m");
const Setup kSshfsMountIsDriveN =
    Setup().runs_under(beside_sshfs("")).needs(sshfs_unavailable).drive_letter("N:", "../m");

// The program may hold five descriptors open, its console's three among them (ulimit -n 5):
// too few for the bitmap and both own files with their hold. Any other descriptor the tests
// left open is closed first, so that the five are the program's.
const std::vector<std::string> kFiveDescriptors{
    "/bin/sh", "-c",
    "for d in 3 4 5 6 7 8 9; do eval \"exec $d>&-\"; done; ulimit -n 5 && exec \"$@\"", "sh"};
const Setup kFiveDescriptorsInAFreshFolder = Setup().fresh_folder().runs_under(kFiveDescriptors);
const Setup kFiveDescriptorsWithPriorOutputs = Setup().runs_under(kFiveDescriptors);

// Standard input, output and error all closed by the shell that starts the program.
const Setup kStandardDescriptorsClosed =
    Setup().runs_under({"/bin/sh", "-c", "exec \"$@\" <&- >&- 2>&-", "sh"});
const Setup kInputReadInterrupted =
    Setup().runs_under(under_strace("read", kInputName, "inject=read:error=EINTR:when=2"));
const Setup kInputHeaderReadFails =
    Setup().runs_under(under_strace("read", kInputName, "inject=read:error=EIO:when=1"));
const Setup kLocksNotKept = Setup().runs_under(with_listing_lock_failing("ENOLCK"));
const Setup kLocksNotSupported = Setup().runs_under(with_listing_lock_failing("EOPNOTSUPP"));
const Setup kLockCommandUnknown = Setup().runs_under(with_listing_lock_failing("EINVAL"));
const Setup kListingLockedByAnother = Setup().runs_under(with_listing_lock_failing("EAGAIN"));
const Setup kListingLinksToConsolePipe =
    Setup().prepared_by(link_listing_to_own_console).runs_under(kConsoleThroughAPipe);
const Setup kScratchLinksToMissingFile = Setup()
                                             .fresh_folder()
                                             .prepared_by(link_scratch_to_missing_file)
                                             .runs_under(kConsoleThroughAPipe);
const Setup kRoomForHalfACluster = Setup().fresh_folder().file_size_limit(kClusterSize / 2);

const Setup kListingSystemAttribute = Setup().dos_variable("BITLOOM_DOS_SYSTEM", "SPRITE.TXT");
const Setup kHiddenListingAlone =
    Setup().fresh_folder().dos_variable("BITLOOM_DOS_HIDDEN", "SPRITE.TXT");
const Setup kScratchReadOnlyAttribute = Setup().dos_variable("BITLOOM_DOS_READ_ONLY", "SPRITE.TMP");
const Setup kScratchHiddenAttribute = Setup().dos_variable("BITLOOM_DOS_HIDDEN", "SPRITE.TMP");
const Setup kScratchSystemAttribute = Setup().dos_variable("BITLOOM_DOS_SYSTEM", "SPRITE.TMP");
const Setup kUserFilesWithRoomForOneCluster = Setup()
                                                  .fresh_folder()
                                                  .prepared_by(make_user_files)
                                                  .dos_variable("BITLOOM_DOS_FREE_CLUSTERS", "1");
const Setup kPriorOutputsWithNoRoom = Setup().dos_variable("BITLOOM_DOS_FREE_CLUSTERS", "0");
const Setup kAfterAFailedRunConsoleIntoNewFile =
    Setup()
        .fresh_folder()
        .prepared_by(make_notes)
        .console_into("logb.txt")
        .dos_variable("BITLOOM_DOS_FIRST_RUN", "NOTES.TXT")
        .dos_variable("BITLOOM_DOS_CONSOLE", ">LOGB.TXT");
const Setup kDos4ConsoleIntoListing = Setup()
                                          .console_into("sprite.txt")
                                          .dos_variable("BITLOOM_FREEDOS_VERSION", "4.00")
                                          .dos_variable("BITLOOM_DOS_CONSOLE", ">SPRITE.TXT");
const Setup kDos4ConsoleBesideListingOfItsLength =
    Setup()
        .prepared_by(make_listing_of_the_banners_length)
        .console_into("out.txt")
        .dos_variable("BITLOOM_FREEDOS_VERSION", "4.00")
        .dos_variable("BITLOOM_DOS_CONSOLE", ">OUT.TXT");

// A 1024-byte sprite takes 1 cluster of 1024 bytes as its scratch copy, or 2 of 512, and its
// listing 1: 2, 2 and 3 clusters in all.
const Setup kExactRoomOn360KFloppy = floppy_with_notes("360", "2");
const Setup kSpareClusterOn360KFloppy = floppy_with_notes("360", "3");
const Setup kExactRoomOn720KFloppy = floppy_with_notes("720", "2");
const Setup kSpareClusterOn720KFloppy = floppy_with_notes("720", "3");
const Setup kExactRoomOn1440KFloppy = floppy_with_notes("1440", "3");
const Setup kSpareClusterOn1440KFloppy = floppy_with_notes("1440", "4");
const Setup kNoRoomForTheRootToGrowOnFat32 = fat32_with_a_full_root("2");
const Setup kRoomForTheRootToGrowOnFat32 = fat32_with_a_full_root("3");
const Setup kExactRoomOnFat16Of2KiBClusters = fat16_with_notes("2", "2");
const Setup kSpareClusterOnFat16Of2KiBClusters = fat16_with_notes("2", "3");
const Setup kExactRoomOnFat16Of32KiBClusters = fat16_with_notes("32", "2");
const Setup kSpareClusterOnFat16Of32KiBClusters = fat16_with_notes("32", "3");
const Setup kHostDiskFills = Setup()
                                 .fresh_folder()
                                 .dos_variable("BITLOOM_DOS_HOST_DISK_KIB", "16")
                                 .dos_variable("BITLOOM_DOS_HOST_FILLER_KIB", "8");
const Setup kFreeSize4096 = Setup().dos_variable("BITLOOM_DOS_FREESIZE", "4096");
const Setup kFreeSize8192 = Setup().dos_variable("BITLOOM_DOS_FREESIZE", "8192");
const Setup kFreeSize16384 = Setup().dos_variable("BITLOOM_DOS_FREESIZE", "16384");
const Setup kHostDiskOf16KiB =
    Setup().fresh_folder().dos_variable("BITLOOM_DOS_HOST_DISK_KIB", "16");
const Setup kConsoleIntoListingThroughE = Setup()
                                              .fresh_folder()
                                              .console_into("sprite.txt")
                                              .dos_variable("BITLOOM_DOS_CONSOLE", ">E:SPRITE.TXT");
const Setup kConsoleAppendedToListingThroughE =
    Setup()
        .fresh_folder()
        .console_into("sprite.txt", true)
        .dos_variable("BITLOOM_DOS_CONSOLE", ">>E:SPRITE.TXT");
const Setup kConsoleIntoScratchThroughE =
    Setup()
        .fresh_folder()
        .console_into("sprite.tmp")
        .dos_variable("BITLOOM_DOS_CONSOLE", ">E:\\SPRITE.TMP");
const Setup kConsoleAppendedToALogAsLongAsTheListing =
    Setup()
        .prepared_by(make_log_as_long_as_the_listing_less_the_banner)
        .console_into("log.txt", true)
        .dos_variable("BITLOOM_DOS_CONSOLE", ">>LOG.TXT");
const Setup kLongNamesAfterAFirstRun =
    Setup()
        .fresh_folder()
        .dos_variable("BITLOOM_DOSBOXX_LFN", "1")
        .dos_variable("BITLOOM_DOS_FIRST_RUN", "my_long_ship.bmp");

} // namespace bitloom::test::e2e
