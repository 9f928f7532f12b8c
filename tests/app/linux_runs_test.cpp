// Runs that meet another process or another view of their folder on Linux: a second run in
// the same folder, a bitmap rewritten in place while a run reads it, the own files swapped
// while a run is held, and the folder seen through a second mount. Under wine too run the
// bitmap rewritten between the blocks of its copy or saved by rename during it, and the own
// files swapped. Each makes its overlap certain, by holding a lock itself or by having strace
// hold the program at a known call and acting once strace shows it there, rather than hoping
// for one.
#include "support/bitmap_builder.hpp"
#include "support/console_texts.hpp"
#include "support/e2e_harness.hpp"
#include "support/held_lock.hpp"
#include "support/process.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace bitloom::test::e2e {
namespace {

const std::string kShip = sprite_bitmap({{0x3C}, {0x42}, {0x81}, {0x00}});
const std::string kShipListing =
    "\t.db %11000011\r\n\t.db %10111101\r\n\t.db %01111110\r\n\t.db %11111111\r\n";
// As long as the ship, two rows shorter, with two rows' worth of bytes after its rows.
const std::string kRock = sprite_bitmap({{0x18}, {0xFF}}) + std::string(8, '\x5A');
const std::string kRockListing = "\t.db %11100111\r\n\t.db %00000000\r\n";
const std::string kOlderScratch = "an older scratch file";

// How long strace holds the program in a call, how long a test waits for a run to get there,
// and how long a run may take before it is taken as hung: the first is far longer than a test
// takes to act, the other two far longer than a start of wine and its server on a loaded
// machine.
constexpr int kDelayMicroseconds = 2000000;
constexpr auto kLongestStart = std::chrono::seconds(60);
constexpr int kRunSeconds = 120;

bool runs_here() {
    return target_system() == kLinux;
}

std::vector<std::string> command_for(const std::string &argument) {
    std::vector<std::string> command = target_command();
    command.push_back(argument);
    return command;
}

// Which calls strace watches: the program's own thread, or every thread and child (under
// wine, whose threads share the reading). Where all are followed, a seccomp filter stops them
// at the traced calls alone: stopped at every call, a wine run that starts the wine server and
// its services takes some twenty seconds.
enum class Threads { main, all };

// When strace holds a call: as it is entered, before it is made, or as it returns, after.
enum class Moment { entering, returning };

// Where a run is held: at its `nth` call of `call` on the file `name` of its working folder,
// counting the calls of the threads watched, at `moment`.
struct HeldAt {
    const char *call;
    int nth;
    const char *name;
    Threads threads;
    Moment moment = Moment::entering;
};

// The command run under strace, which holds the program where `hold` says for
// kDelayMicroseconds and writes the calls it watches to `trace`. The path is made absolute and
// free of links in the shell (kStraceWatching), so that strace has nothing to say about it.
std::vector<std::string> held_by_strace(const HeldAt &hold, const fs::path &trace,
                                        const std::vector<std::string> &command) {
    const std::string followed = hold.threads == Threads::all ? " -f --seccomp-bpf" : "";
    std::vector<std::string> held{
        "/bin/sh", "-c",
        kStraceWatching + std::string(hold.name) + "\"" + followed + " -o '" + trace.string() +
            "' -e trace=" + hold.call + " -e inject=" + hold.call +
            (hold.moment == Moment::entering ? ":delay_enter=" : ":delay_exit=") +
            std::to_string(kDelayMicroseconds) + ":when=" + std::to_string(hold.nth) + " \"$@\"",
        "sh"};
    held.insert(held.end(), command.begin(), command.end());
    return held;
}

// How many calls of `call` the trace shows begun: strace writes each call's name as the call
// is entered, before it holds it there.
int calls_begun(const fs::path &trace, const std::string &call) {
    const std::string text = fs::exists(trace) ? read_file(trace) : "";
    const std::string begun = call + "(";
    int count = 0;
    for (std::size_t found = text.find(begun); found != std::string::npos;
         found = text.find(begun, found + begun.size())) {
        ++count;
    }
    return count;
}

ChildSetup named_child(const std::string &name) {
    ChildSetup child;
    child.capture_name = name;
    child.seconds = kRunSeconds;
    return child;
}

// A run in `folder` on `argument`, held by strace where `hold` says: once made, the run has
// begun that call and is held for kDelayMicroseconds, while the test acts. A call held as it
// returns may not have been made yet when the test acts.
class HeldRun {
  public:
    HeldRun(const ScratchDirectory &folder, const std::string &argument, const HeldAt &hold) {
        const fs::path trace = trace_folder_.path / "trace";
        const std::vector<std::string> command = held_by_strace(hold, trace, command_for(argument));
        const fs::path where = folder.path;
        run_ = std::async(std::launch::async, [where, command] {
            return run_process(where, command, named_child(where.filename().string() + "-held"));
        });
        wait_until_held(trace, hold);
    }

    ProcessResult result() { return run_.get(); }

  private:
    void wait_until_held(const fs::path &trace, const HeldAt &hold) {
        const auto deadline = std::chrono::steady_clock::now() + kLongestStart;
        while (calls_begun(trace, hold.call) < hold.nth) {
            if (run_.wait_for(std::chrono::milliseconds(5)) == std::future_status::ready) {
                throw std::runtime_error("the run ended before it was held: " + run_.get().out);
            }
            if (std::chrono::steady_clock::now() > deadline) {
                throw std::runtime_error("the run was never held");
            }
        }
    }

    ScratchDirectory trace_folder_;
    std::future<ProcessResult> run_;
};

// A run in a folder where the file `held` is locked by another: it refuses at once and touches
// neither of its files.
void expect_refused_while_held(const char *held) {
    const ScratchDirectory folder;
    write_file(folder.path / "ship.bmp", kShip);
    write_file(folder.path / "sprite.txt", kPriorListing);
    write_file(folder.path / "sprite.tmp", kOlderScratch);
    const test::HeldLock lock(folder.path / held);
    ChildSetup child;
    child.seconds = 30;
    const ProcessResult result = run_process(folder.path, command_for("ship.bmp"), child);
    EXPECT_EQ(result.exit_code, 1) << "-1: the run waited";
    EXPECT_EQ(result.out, kBanner + std::string(kErrorOpening));
    EXPECT_EQ(read_file(folder.path / "sprite.txt"), kPriorListing);
    EXPECT_EQ(read_file(folder.path / "sprite.tmp"), kOlderScratch);
}

// A run that finds either of its files held by another refuses at once and touches neither.
TEST(SecondRunInTheFolder, IsRefusedAtOnceWhileEitherFileIsHeld) {
    if (!runs_here()) {
        GTEST_SKIP() << "a Linux lock; the other systems have rows of their own";
    }
    for (const char *held : {"sprite.txt", "sprite.tmp"}) {
        SCOPED_TRACE(held);
        expect_refused_while_held(held);
    }
}

// Two real runs: the first is held as it begins its first write of the scratch copy, well
// after it took its files, and the second, started then, is refused; the first then lists its
// own sprite.
TEST(SecondRunInTheFolder, IsRefusedWhileTheFirstIsCopying) {
    if (!runs_here()) {
        GTEST_SKIP() << "strace's fault injection is a Linux tool";
    }
    const ScratchDirectory folder;
    write_file(folder.path / "ship.bmp", kShip);
    write_file(folder.path / "rock.bmp", kRock);
    HeldRun first(folder, "ship.bmp", {"write", 1, "sprite.tmp", Threads::main});
    const ProcessResult second =
        run_process(folder.path, command_for("rock.bmp"),
                    named_child(folder.path.filename().string() + "-second"));
    const ProcessResult first_result = first.result();
    EXPECT_EQ(second.exit_code, 1);
    EXPECT_EQ(second.out, kBanner + std::string(kErrorOpening));
    EXPECT_EQ(first_result.exit_code, 0);
    EXPECT_EQ(first_result.out, kBanner + std::string(kSuccess));
    EXPECT_EQ(read_file(folder.path / "sprite.txt"), kShipListing);
    EXPECT_EQ(read_file(folder.path / "sprite.tmp"), reference_reversal(kShip));
}

// Writes `bytes` over the start of the file at `path`, in place, as a program that rewrites a
// file without truncating it does.
void write_in_place(const fs::path &path, const std::string &bytes) {
    const int descriptor = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(pwrite(descriptor, bytes.data(), bytes.size(), 0),
              static_cast<ssize_t>(bytes.size()));
    close(descriptor);
}

// The rows of the tallest sprite.
constexpr int kTallestRows = 16383;

// The tallest sprite, kTallestRows rows of `pixels`: its copy takes two blocks, the rows at the top
// of the image in the first, the rest with the header in the second.
std::string tallest_sprite_of(std::uint8_t pixels) {
    return sprite_bitmap(std::vector<StoredRow>(kTallestRows, StoredRow{pixels}));
}

// The bitmap is rewritten in place, to the same length and another height, while the run is
// held in its first read of it, the header's: the copy reads the new bytes, and the listing is
// the new sprite's, never the old header's count of the new bytes. (Should the rewrite come
// before the header is read, the run lists the new sprite all the same.)
TEST(BitmapRewrittenDuringARun, IsListedAsTheCopyReadIt) {
    if (!runs_here()) {
        GTEST_SKIP() << "strace's fault injection is a Linux tool";
    }
    ASSERT_EQ(kShip.size(), kRock.size());
    const ScratchDirectory folder;
    write_file(folder.path / "in.bmp", kShip);
    HeldRun run(folder, "in.bmp", {"read", 1, "in.bmp", Threads::main, Moment::returning});
    write_in_place(folder.path / "in.bmp", kRock);
    const ProcessResult result = run.result();
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(read_file(folder.path / "sprite.txt"), kRockListing);
    EXPECT_EQ(read_file(folder.path / "sprite.tmp"), reference_reversal(kRock));
}

// Where a run on in.bmp is held after the first block of its copy, as it begins the second. On
// Linux that is the third read of the bitmap, after the header's and the first block's. Under
// wine the reads are pread64 calls, from any of wine's threads, and wine reads the bitmap's
// first bytes once itself when the file is opened.
HeldAt between_the_blocks_of_the_copy() {
    return target_system() == kLinux ? HeldAt{"read", 3, "in.bmp", Threads::main}
                                     : HeldAt{"pread64", 4, "in.bmp", Threads::all};
}

// The bitmap is written to in place, to the same length and header, while the run is held
// after the first block of its copy: the copy holds rows of both files, and the run lists
// neither.
TEST(BitmapRewrittenDuringARun, IsRefusedWhenWrittenBetweenTheBlocksOfItsCopy) {
    if (target_system() != kLinux && target_system() != kWindows) {
        GTEST_SKIP() << "strace's fault injection is a Linux tool, which sees wine's calls too";
    }
    const ScratchDirectory folder;
    write_file(folder.path / "in.bmp", tallest_sprite_of(0x00));
    HeldRun run(folder, "in.bmp", between_the_blocks_of_the_copy());
    write_in_place(folder.path / "in.bmp", tallest_sprite_of(0xFF));
    const ProcessResult result = run.result();
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, console_text(kBanner + std::string(kScratchFailure)));
    // Not compared with "": a listing of the mixed copy runs to kTallestRows lines.
    EXPECT_TRUE(read_file(folder.path / "sprite.txt").empty()) << "the mixed copy was listed";
}

// While the run is held after the first block of its copy, the bitmap gets a second name and
// a new mode, and another file is saved over its name by a rename, as editors save: the open
// file's bytes stay as they were, and the run lists it, though all three move its change time.
TEST(BitmapRewrittenDuringARun, IsListedWhenSavedByRenameDuringItsCopy) {
    if (target_system() != kLinux && target_system() != kWindows) {
        GTEST_SKIP() << "strace's fault injection is a Linux tool, which sees wine's calls too";
    }
    const ScratchDirectory folder;
    write_file(folder.path / "in.bmp", tallest_sprite_of(0x00));
    write_file(folder.path / "new.bmp", tallest_sprite_of(0xFF));
    HeldRun run(folder, "in.bmp", between_the_blocks_of_the_copy());
    fs::create_hard_link(folder.path / "in.bmp", folder.path / "kept.bmp");
    fs::permissions(folder.path / "kept.bmp", fs::perms::owner_read | fs::perms::owner_write);
    fs::rename(folder.path / "new.bmp", folder.path / "in.bmp");
    const ProcessResult result = run.result();
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, console_text(kBanner + std::string(kSuccess)));
    std::string listing;
    for (int row = 0; row < kTallestRows; ++row) {
        listing += "\t.db %11111111\r\n";
    }
    EXPECT_TRUE(read_file(folder.path / "sprite.txt") == listing) << "not the old sprite's listing";
}

// Where a run on in.bmp is held as it begins the bitmap's header read, which comes once the
// own files are held and the listing emptied: on Linux the first read of the bitmap; under
// wine the second pread64, after wine's own look at the file's first bytes as it opens it.
HeldAt at_the_header_read() {
    return target_system() == kLinux ? HeldAt{"read", 1, "in.bmp", Threads::main}
                                     : HeldAt{"pread64", 2, "in.bmp", Threads::all};
}

bool runs_under_strace_here() {
    return target_system() == kLinux || target_system() == kWindows;
}

// While the run is held after its checks and its hold, sprite.txt and sprite.tmp are renamed
// away and links to another file of the user's and to the bitmap put in their place: the run
// writes and reads back the files it checked and holds, now by their new names, and neither
// file the links lead to is touched.
TEST(OwnFilesSwappedDuringARun, AreWrittenThroughTheFilesTheRunHolds) {
    if (!runs_under_strace_here()) {
        GTEST_SKIP() << "strace's fault injection is a Linux tool, which sees wine's calls too";
    }
    const ScratchDirectory folder;
    write_file(folder.path / "in.bmp", kShip);
    write_file(folder.path / "precious.txt", "the user's own text");
    write_file(folder.path / "sprite.txt", kPriorListing);
    write_file(folder.path / "sprite.tmp", kOlderScratch);
    HeldRun run(folder, "in.bmp", at_the_header_read());
    fs::rename(folder.path / "sprite.txt", folder.path / "moved.txt");
    fs::rename(folder.path / "sprite.tmp", folder.path / "moved.tmp");
    fs::create_symlink("precious.txt", folder.path / "sprite.txt");
    fs::create_symlink("in.bmp", folder.path / "sprite.tmp");
    const ProcessResult result = run.result();
    EXPECT_EQ(result.out, console_text(kBanner + std::string(kSuccess)));
    EXPECT_EQ(read_file(folder.path / "precious.txt"), "the user's own text");
    EXPECT_EQ(read_file(folder.path / "in.bmp"), kShip);
    EXPECT_EQ(read_file(folder.path / "moved.txt"), kShipListing);
    EXPECT_EQ(read_file(folder.path / "moved.tmp"), reference_reversal(kShip));
}

// In a fresh folder, where the run will make sprite.tmp, a link of that name to another file of
// the user's appears while the run is held: the run does not write through it, and fails with
// the scratch file's message.
TEST(OwnFilesSwappedDuringARun, AScratchFileNameThatAppearsIsNotWrittenThrough) {
    if (!runs_under_strace_here()) {
        GTEST_SKIP() << "strace's fault injection is a Linux tool, which sees wine's calls too";
    }
    const ScratchDirectory folder;
    write_file(folder.path / "in.bmp", kShip);
    write_file(folder.path / "precious.txt", "the user's own text");
    HeldRun run(folder, "in.bmp", at_the_header_read());
    fs::create_symlink("precious.txt", folder.path / "sprite.tmp");
    const ProcessResult result = run.result();
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, console_text(kBanner + std::string(kScratchFailure)));
    EXPECT_EQ(read_file(folder.path / "precious.txt"), "the user's own text");
    EXPECT_EQ(read_file(folder.path / "in.bmp"), kShip);
}

// A second view of the folder L, at F: bindfs, or overlayfs with L as its lower layer, each
// showing L's files with their inode numbers on another device. The run is made in L, in a
// mount namespace of its own.
enum class View { bindfs, overlay };

// Where the run's console goes: into the capture, or, redirected by the run's shell words,
// into L's sprite.txt.
enum class ConsoleGoes { to_capture, into_listing };

struct MountCase {
    const char *name;
    View view;
    // Shell words run in L once F is mounted: the program is "$@".
    const char *run;
    std::string listing_before;
    std::string console;
    int exit_code;
    // Where the console went, and what L's sprite.txt holds afterwards. Its sprite.tmp keeps
    // what it held unless the run converts.
    ConsoleGoes console_goes;
    std::string listing_after;
    std::string scratch_before = kOlderScratch;
};

const MountCase kMountCases[] = {
    // The user's bitmap is named sprite.txt and reached through F: the run would empty it.
    {"BitmapIsTheListingThroughBindfs", View::bindfs, "\"$@\" ../F/sprite.txt", kShip,
     kErrorOpening, 1, ConsoleGoes::to_capture, kShip},
    {"BitmapIsTheScratchFileThroughBindfs", View::bindfs, "\"$@\" ../F/sprite.tmp", kPriorListing,
     kErrorOpening, 1, ConsoleGoes::to_capture, kPriorListing, kShip},
    {"BitmapIsTheListingThroughOverlayfs", View::overlay, "\"$@\" ../F/sprite.txt", kShip,
     kErrorOpening, 1, ConsoleGoes::to_capture, kShip},
    // F shows a file as it was when it last looked, its length among it: a sprite.txt written
    // since, by its name through F, is refused whatever F shows of it.
    {"BitmapIsTheListingChangedSinceTheViewLookedAtIt", View::bindfs,
     "stat ../F/sprite.txt > /dev/null && cp ../ship.bmp sprite.txt && \"$@\" ../F/sprite.txt",
     kPriorListing, kErrorOpening, 1, ConsoleGoes::to_capture, kShip},
    // The same through a second name of sprite.txt: what F shows of it is asked afresh.
    {"BitmapIsASecondNameOfTheListingChangedSinceTheViewLookedAtIt", View::bindfs,
     "ln sprite.txt ship2.bmp && stat ../F/ship2.bmp > /dev/null && cp ../ship.bmp sprite.txt "
     "&& \"$@\" ../F/ship2.bmp",
     kPriorListing, kErrorOpening, 1, ConsoleGoes::to_capture, kShip},
    // The console, redirected into sprite.txt through F, would take the listing's place.
    {"ConsoleIntoTheListingThroughBindfs", View::bindfs, "\"$@\" ../ship.bmp > ../F/sprite.txt",
     kPriorListing, kErrorOpening, 1, ConsoleGoes::into_listing,
     kBanner + std::string(kErrorOpening)},
    // Written through the overlay, F's sprite.txt is a copy in the upper layer: another file
    // that keeps the inode number of L's, on another device. By the listing's name there it is
    // refused all the same, since a view may show the listing as it was; that loses nothing.
    {"AnotherFileWithTheListingsInodeNumber", View::overlay,
     "cp ../ship.bmp ../F/sprite.txt && \"$@\" ../F/sprite.txt", kPriorListing, kErrorOpening, 1,
     ConsoleGoes::to_capture, kPriorListing},
    // Another file of the listing's inode number on another device, by a name of its own,
    // converts.
    {"AnotherFileWithTheListingsInodeNumberByAnotherName", View::overlay,
     "cp ../ship.bmp ../F/sprite.txt && mv ../F/sprite.txt ../F/ship.bmp && \"$@\" "
     "../F/ship.bmp",
     kPriorListing, kSuccess, 0, ConsoleGoes::to_capture, kShipListing},
};

void PrintTo(const MountCase &mount_case, std::ostream *out) {
    *out << mount_case.name;
}

std::string mount_command(View view) {
    return view == View::bindfs
               ? "bindfs L F"
               : "mount -t overlay overlay -o lowerdir=L,upperdir=upper,workdir=work F";
}

std::string unmount_command(View view) {
    return view == View::bindfs ? "fusermount -u F" : "umount F";
}

// Why a second view cannot be made here, or nullptr when it can.
const char *missing_for(View view) {
    if (geteuid() != 0) {
        return "a mount namespace of one's own needs root";
    }
    if (!on_path("unshare")) {
        return "no unshare (util-linux)";
    }
    if (view == View::bindfs && !on_path("bindfs")) {
        return "no bindfs";
    }
    return nullptr;
}

class SecondView : public testing::TestWithParam<MountCase> {};

TEST_P(SecondView, TellsTheOwnFilesFromOthers) {
    const MountCase &mount_case = GetParam();
    if (!runs_here()) {
        GTEST_SKIP() << "bindfs and overlayfs are Linux file systems";
    }
    if (const char *missing = missing_for(mount_case.view)) {
        GTEST_SKIP() << missing;
    }
    const ScratchDirectory top;
    for (const char *sub : {"L", "F", "upper", "work"}) {
        fs::create_directory(top.path / sub);
    }
    write_file(top.path / "ship.bmp", kShip);
    write_file(top.path / "L" / "sprite.txt", mount_case.listing_before);
    write_file(top.path / "L" / "sprite.tmp", mount_case.scratch_before);
    std::vector<std::string> command{"unshare",
                                     "-m",
                                     "/bin/bash",
                                     "-c",
                                     mount_command(mount_case.view) + " || exit 99; cd L; " +
                                         mount_case.run + "; code=$?; cd ..; " +
                                         unmount_command(mount_case.view) + "; exit $code",
                                     "bash"};
    const std::vector<std::string> program = target_command();
    command.insert(command.end(), program.begin(), program.end());
    ChildSetup child;
    child.seconds = kRunSeconds;
    const ProcessResult result = run_process(top.path, command, child);
    ASSERT_NE(result.exit_code, 99) << "the second view could not be mounted: " << result.err;
    EXPECT_EQ(result.exit_code, mount_case.exit_code);
    EXPECT_EQ(result.out, mount_case.console_goes == ConsoleGoes::into_listing
                              ? ""
                              : kBanner + mount_case.console);
    EXPECT_EQ(read_file(top.path / "L" / "sprite.txt"), mount_case.listing_after);
    EXPECT_EQ(read_file(top.path / "L" / "sprite.tmp"),
              mount_case.exit_code == 0 ? reference_reversal(kShip) : mount_case.scratch_before);
}

INSTANTIATE_TEST_SUITE_P(Mounts, SecondView, testing::ValuesIn(kMountCases),
                         [](const testing::TestParamInfo<MountCase> &row) {
                             return std::string(row.param.name);
                         });

} // namespace
} // namespace bitloom::test::e2e
