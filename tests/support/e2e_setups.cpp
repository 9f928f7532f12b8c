#include "e2e_setups.hpp"

#include "support/console_texts.hpp"

#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bitloom::test::e2e {

namespace {

// Gives a file the modification time `when`, which DOS shows as its directory stamp.
void stamp(const fs::path &path, std::time_t when) {
    // The first entry is the access time and the second the modification time; both get whole
    // seconds with no nanoseconds.
    const timespec times[2] = {{when, 0}, {when, 0}};
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
        throw std::runtime_error("cannot stamp " + path.string());
    }
}

// 2040-01-01 00:00 UTC, past 2038-01-19, the last day a 32-bit time_t holds.
constexpr std::time_t k2040 = 2208988800;

// How a copy of the input differs from it: stamped `later` seconds after it, and with the byte
// at `changed` (kNoByte: none) changed.
struct ListingCopy {
    std::time_t later;
    std::size_t changed;
};

// A listing beside the input with its bytes, as `copy` says, the input stamped at a time of day
// that DOS can show exactly (an even second).
void copy_input_to_listing(const fs::path &folder, const Case &row, ListingCopy copy) {
    // The zeroed fields matter: month 0 is January and the seconds are 0, which gives 10 January
    // 2024, 12:00:00. The year counts from 1900, so 2024 is stored as 124.
    std::tm noon{};
    noon.tm_year = 2024 - 1900;
    noon.tm_mday = 10;
    noon.tm_hour = 12;
    // A negative value lets mktime work out whether daylight saving time applies; 0 would assert
    // that it does not.
    noon.tm_isdst = -1;
    // mktime reads the fields as local time, so the stamp is noon on the clock of the zone the
    // tests run in.
    const std::time_t when = std::mktime(&noon);
    std::string bytes = row.file.bytes;
    // An index past the end leaves an exact copy without any error, so a row that wants byte 140
    // changed needs an input of at least 141 bytes.
    if (copy.changed < bytes.size()) {
        // The mask is not zero, so the byte is sure to differ: 0x42 becomes 0x18, for example.
        bytes[copy.changed] = static_cast<char>(bytes[copy.changed] ^ kChangedBits);
    }
    // Writing sets the modification time to now, so the listing must be written before it is
    // stamped. The input has to be in the folder already, since stamp throws on a missing file.
    write_file(folder / "sprite.txt", bytes);
    stamp(folder / row.file.name, when);
    stamp(folder / "sprite.txt", when + copy.later);
}

// Numbers are padded to two digits, so names and contents keep one length up to 99.
constexpr int kUserFiles = 20;

// Files of the user's, each with bytes of its own, which a run must leave as they are.
void make_user_files(const fs::path &folder, const Case & /*row*/) {
    for (int i = 1; i <= kUserFiles; ++i) {
        // For i = 7 this gives "07", hence user07.txt holding "the user's file 07".
        const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
        write_file(folder / ("user" + number + ".txt"), "the user's file " + number + "\r\n");
    }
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

// A sprite.txt of 72 lines from an earlier run, and a log.txt that the banner makes as long.
void make_log_as_long_as_the_listing_less_the_banner(const fs::path &folder, const Case & /*row*/) {
    std::string listing;
    for (int i = 0; i < 72; ++i) {
        listing += "\t.db %01011010\r\n";
    }
    write_file(folder / "sprite.txt", listing);
    write_file(folder / "log.txt", std::string(listing.size() - with_crlf(kBanner).size(), 'l'));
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

// Makes a fresh tmpfs of the working folder and another in it, and a first file in each, in a
// mount namespace that ends with it; fails where the two files get other inode numbers.
constexpr char kTwoTmpfsProbe[] = R"sh(set -e
mount -t tmpfs first "$PWD"
: >"$PWD/first-file"
mkdir "$PWD/other"
mount -t tmpfs second "$PWD/other"
: >"$PWD/other/first-file"
[ "$(stat -c %i "$PWD/first-file")" = "$(stat -c %i "$PWD/other/first-file")" ]
)sh";

// Why the folder and its bitmap cannot be put on two fresh tmpfs mounts whose first files get
// one inode number (tests/support/run-on-two-tmpfs.sh), or nullptr.
const char *two_tmpfs_unavailable() {
    if (const char *why_not = mount_namespace_unavailable()) {
        return why_not;
    }
    static const bool numbered_from_the_start =
        command_succeeds({"unshare", "-m", "--propagation", "private", "sh", "-c", kTwoTmpfsProbe});
    return numbered_from_the_start
               ? nullptr
               : "this kernel's tmpfs does not number each mount's inodes from the start";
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

// The program run with its folder on one tmpfs and the bitmap alone on another, sprite.txt held
// meanwhile where `hold` is "held".
std::vector<std::string> on_two_tmpfs(const char *hold) {
    return {"unshare",  "-m", "--propagation", "private", support_script("run-on-two-tmpfs.sh"),
            kInputName, hold};
}

} // namespace

Setup user_files_with_free_clusters(const char *free) {
    return Setup()
        .fresh_folder()
        .prepared_by(make_user_files)
        .dos_variable("BITLOOM_DOS_FREE_CLUSTERS", free);
}

Setup subdirectory_with_free_clusters(const char *free) {
    return Setup()
        .fresh_folder()
        .dos_variable("BITLOOM_DOS_SUBDIRECTORY", "SUB")
        .dos_variable("BITLOOM_DOS_FREE_CLUSTERS", free);
}

Setup floppy_with_notes(const char *kib, const char *free) {
    return Setup()
        .fresh_folder()
        .prepared_by(make_hundred_notes)
        .dos_variable("BITLOOM_DOS_DISK", kib)
        .dos_variable("BITLOOM_DOS_FREE_CLUSTERS", free);
}

Setup fat16_with_notes(const char *kib, const char *free) {
    return Setup()
        .fresh_folder()
        .prepared_by(make_hundred_notes)
        .dos_variable("BITLOOM_DOS_FAT16_CLUSTER_KIB", kib)
        .dos_variable("BITLOOM_DOS_FREE_CLUSTERS", free);
}

Setup fat32_with_a_full_root(const char *free) {
    return Setup()
        .fresh_folder()
        .prepared_by(make_notes_that_fill_the_root)
        .dos_variable("BITLOOM_DOS_FAT32", "1")
        .dos_variable("BITLOOM_DOS_FREE_CLUSTERS", free);
}

Setup listing_copy(std::time_t later, std::size_t changed) {
    return Setup().prepared_by([later, changed](const fs::path &folder, const Case &row) {
        copy_input_to_listing(folder, row, {later, changed});
    });
}

Setup files_dated_after_2038() {
    return Setup().prepared_by([](const fs::path &folder, const Case &row) {
        stamp(folder / row.file.name, k2040);
        stamp(folder / "sprite.txt", k2040);
        stamp(folder / "sprite.tmp", k2040);
    });
}

Setup console_appended_to_a_log_as_long_as_the_listing() {
    return Setup()
        .prepared_by(make_log_as_long_as_the_listing_less_the_banner)
        .console_into("log.txt", true)
        .dos_variable("BITLOOM_DOS_CONSOLE", ">>LOG.TXT");
}

std::vector<std::string> under_strace(const std::string &call, const std::string &path,
                                      const std::string &injection) {
    return {"/bin/sh", "-c",
            kStraceWatching + path + "\" -e trace=" + call + " -e " + injection + " \"$@\"", "sh"};
}

// 32-bit programs make the call as fcntl64.
std::vector<std::string> with_listing_lock_failing(const std::string &error) {
    return under_strace("fcntl,fcntl64", "sprite.txt", "inject=fcntl,fcntl64:error=" + error);
}

Setup folder_on_exfat(const char *runs) {
    return Setup().runs_under(on_exfat(runs)).needs(exfat_unavailable);
}

Setup folder_also_through_sshfs(const char *console) {
    return Setup().runs_under(beside_sshfs(console)).needs(sshfs_unavailable);
}

Setup bitmap_and_listing_on_two_tmpfs(const char *hold) {
    return Setup().runs_under(on_two_tmpfs(hold)).needs(two_tmpfs_unavailable);
}

} // namespace bitloom::test::e2e
