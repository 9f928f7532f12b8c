#pragma once

// The setups that several rows of the end-to-end table share, and those that need code beyond
// what a Setup lays down itself (e2e_harness.hpp): every other setup is written beside its row.
// They are inline, or functions, so that a table of rows in another file is built after them.

#include "support/e2e_harness.hpp"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace bitloom::test::e2e {

// A folder with nothing but the input, or with the listing and scratch file of an earlier run.
inline const Setup kFreshFolder = Setup().fresh_folder();
inline const Setup kPriorOutputs = Setup();

// A FAT floppy's cluster.
inline constexpr std::uint64_t kClusterSize = 2048;
// A fresh folder with room for one or two clusters: on DOS a FAT floppy image filled up until
// that many clusters are free, on Linux a limit of one cluster on the size of every file the
// program writes.
inline const Setup kRoomForOneCluster = Setup()
                                            .fresh_folder()
                                            .file_size_limit(kClusterSize)
                                            .dos_variable("BITLOOM_DOS_FREE_CLUSTERS", "1");
inline const Setup kRoomForTwoClusters = Setup()
                                             .fresh_folder()
                                             .file_size_limit(kClusterSize)
                                             .dos_variable("BITLOOM_DOS_FREE_CLUSTERS", "2");
// DOS only: the outputs of an earlier run on a FAT image with no cluster free.
inline const Setup kPriorOutputsWithNoRoom = Setup().dos_variable("BITLOOM_DOS_FREE_CLUSTERS", "0");
// DOS only: in a fresh folder, a run on notes.txt, which is no bitmap, has just left sprite.txt
// empty, and this run's console goes into a new file, logb.txt.
inline const Setup kAfterAFailedRunConsoleIntoNewFile =
    Setup()
        .fresh_folder()
        .file("notes.txt", "not a bitmap\r\n")
        .console_into("logb.txt")
        .dos_variable("BITLOOM_DOS_FIRST_RUN", "NOTES.TXT")
        .dos_variable("BITLOOM_DOS_CONSOLE", ">LOGB.TXT");

// DOS only: a fresh FAT image with `free` clusters free and twenty files of the user's in its
// root beside the input, which a run must leave as they are.
Setup user_files_with_free_clusters(const char *free);

// DOS only: a fresh FAT image with `free` clusters free, the run made in its subdirectory SUB,
// whose last cluster has one directory entry left.
Setup subdirectory_with_free_clusters(const char *free);
// DOS only: a fresh FAT floppy image of `kib` KiB with a hundred notes of the user's in its
// root, filled until `free` clusters are free; the same on a FAT16 hard disk of clusters of
// `kib` KiB; or, on FreeDOS, on a FAT32 hard disk whose root directory the notes fill to its
// last entry once sprite.txt is made, so that sprite.tmp's entry takes a cluster more.
Setup floppy_with_notes(const char *kib, const char *free);
Setup fat16_with_notes(const char *kib, const char *free);
Setup fat32_with_a_full_root(const char *free);

// No byte of a copy changed.
inline constexpr std::size_t kNoByte = static_cast<std::size_t>(-1);
// A day, in seconds.
inline constexpr std::time_t kADay = std::time_t{24} * 60 * 60;
// The bits a near copy flips in its one changed byte.
inline constexpr unsigned char kChangedBits = 0x5A;
// Beside the input, a sprite.txt that is a copy of it, with its bytes, or with the byte at
// `changed` flipped by kChangedBits, stamped `later` seconds after the input's directory stamp,
// which DOS can show exactly (an even second).
Setup listing_copy(std::time_t later, std::size_t changed = kNoByte);
// The bitmap and the listing and scratch file of an earlier run all dated 2040-01-01, past the
// last second a 32-bit time_t holds.
Setup files_dated_after_2038();
// The console appended to log.txt, which with the banner is as long as sprite.txt, a listing of
// 72 lines from an earlier run.
Setup console_appended_to_a_log_as_long_as_the_listing();

// Linux only: the program under strace, which injects into its calls of `call` on `path` (in
// the working folder) as `injection` says; or with every lock of sprite.txt refused with
// `error`, as a file system that keeps no locks or one that another run holds refuses it.
std::vector<std::string> under_strace(const std::string &call, const std::string &path,
                                      const std::string &injection);
std::vector<std::string> with_listing_lock_failing(const std::string &error);
// Linux only: the program's console a pipe, read by cat, rather than the file the harness
// captures it in; the exit code is still the program's.
inline const std::vector<std::string> kConsoleThroughAPipe{"/bin/bash", "-c",
                                                           "set -o pipefail; \"$@\" | cat", "bash"};
// Linux only: the program may hold five descriptors open, its console's three among them
// (ulimit -n 5): too few for the bitmap and both own files with their hold. Any other
// descriptor the tests left open is closed first, so that the five are the program's.
inline const std::vector<std::string> kFiveDescriptors{
    "/bin/sh", "-c",
    "for d in 3 4 5 6 7 8 9; do eval \"exec $d>&-\"; done; ulimit -n 5 && exec \"$@\"", "sh"};

// The folder moved onto a fresh exFAT file system, mounted with exfat-fuse from a loop device
// in a mount namespace of the run's own (tests/support/run-on-exfat.sh), where each spelling of
// a name gets an inode number of its own; with `runs` "twice", there after a first run that
// converted.
Setup folder_on_exfat(const char *runs = "once");
// The folder also seen as ../m through sshfs, from an sshd of the run's own on 127.0.0.1, in a
// mount namespace of the run's own (tests/support/run-through-sshfs.sh): whole-second times and
// inode numbers of its own; the console into `console` through ../m when that is not empty.
Setup folder_also_through_sshfs(const char *console = "");
// The folder moved onto a fresh tmpfs and the bitmap alone onto another, mounted at other/ in
// the first, in a mount namespace of the run's own (tests/support/run-on-two-tmpfs.sh), every
// file keeping its time: sprite.txt and the bitmap, each the first file of its tmpfs, show one
// inode number on two devices, under wine one file ID on two volumes of serial 0. With `hold`
// "held", under wine, another program holds sprite.txt open with no sharing meanwhile.
Setup bitmap_and_listing_on_two_tmpfs(const char *hold = "free");
inline const Where kTwoTmpfsMounts{kLinux | kWindows, "two tmpfs mounts of the host"};
// A time to give two files, 2024-06-10 12:00 UTC.
inline constexpr std::time_t kOneTime = 1718020800;

} // namespace bitloom::test::e2e
