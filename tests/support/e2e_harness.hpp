#pragma once

// The harness of the end-to-end table: a row is a case built with named fields, run by one
// driver in a fresh folder on the system the options name, and compared with what it
// expects of the console, the exit code and both output files.
//
// A row says what it needs beyond its input through a Setup, one record, written beside the
// row, that holds all of it: whether the outputs of an earlier run are laid down, the links,
// folders, FIFOs and files the host lays down in the folder, the DOS runners' variables,
// whether the program runs as a user other than root, a file-size limit, standard input and
// where the console goes. support/e2e_setups.hpp holds those that several rows share or that
// need code of their own. A DOS runner reads its variables, so a setup of a new kind on DOS
// also needs its runner to do what the variable asks.

#include "support/process.hpp"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace bitloom::test::e2e {

namespace fs = std::filesystem;

inline constexpr char kInputName[] = "in.bmp";
inline constexpr char kPriorListing[] = "\t.db %10101010\r\nan older listing\r\n";
// Stands for the folder's absolute path through wine's drive Z: at the start of an argument.
inline constexpr char kFolder[] = "<folder>";

// The systems a row can run on.
enum System : unsigned {
    kLinux = 1,
    kWindows = 2,
    kDosBox = 4,
    kFreeDos = 8,
    kDosBoxX = 16,
    kWeb = 32,
};
inline constexpr unsigned kDos = kDosBox | kFreeDos;

// Where a row runs, as a set of systems, and why not elsewhere.
struct Where {
    unsigned systems;
    const char *reason;
};

// Where the DOS runners put the row's folder: mounted as drive C:, copied onto a FAT floppy
// image that is checked with fsck.fat afterwards, or mounted as C: and again as E:.
enum class DosDrive { folder, fat_image, second_letter };

// What a file must hold after the run.
struct Expected {
    enum Kind {
        absent,
        prior,          // the bytes an earlier run left
        bytes,          // `text`
        fixture,        // the fixture file named `text`
        reversed_input, // the word reversal of the input
        input,          // the input itself, every byte kept
        as_set_up,      // the link, folder or FIFO the setup made, left as it was
        console,        // what the console was redirected into: checked as the console
    } kind;
    std::string text;
};
Expected bytes(std::string text);
Expected fixture(std::string name);
// Inline, so that a table of rows in another file is built after them.
inline const Expected kAbsent{Expected::absent, ""};
inline const Expected kPrior{Expected::prior, ""};
inline const Expected kEmpty{Expected::bytes, ""};
inline const Expected kReversed{Expected::reversed_input, ""};
inline const Expected kInput{Expected::input, ""};
inline const Expected kAsSetUp{Expected::as_set_up, ""};
inline const Expected kConsole{Expected::console, ""};

// The row's input file: none, these bytes (an empty file too) or a copy of a fixture, under
// its name in the folder.
struct Input {
    bool present = false;
    std::string bytes;
    std::string fixture;
    std::string name = kInputName;
};
Input no_input();
Input raw(std::string bytes);
Input from_fixture(std::string name);
Input named(std::string name, std::string bytes);

struct Case;

// The attributes that wine keeps for a host file in its extended attribute user.DOSATTRIB.
inline constexpr char kHostHidden[] = "0x2";
inline constexpr char kHostSystem[] = "0x4";

// What a row needs beyond its input, written beside the row with named fields, as
// Setup().fifo("sprite.txt"). What it lays down in the folder is laid down in the order given,
// after the earlier outputs and the input; each name is relative to the folder.
struct Setup {
    using Preparation = std::function<void(const fs::path &folder, const Case &row)>;
    Setup &fresh_folder();
    // In place of whatever has the name: a symbolic link to `target`, a second name of the file
    // `existing`, a folder, a FIFO with no reader or writer, or a file of these bytes.
    Setup &link(const char *name, const char *target);
    Setup &hard_link(const char *name, const char *existing);
    Setup &folder(const char *name);
    Setup &fifo(const char *name);
    Setup &file(const char *name, std::string bytes);
    // Nothing of that name; the file given these modes, this length (sparse), or wine's
    // attribute (kHostHidden, kHostSystem).
    Setup &removed(const char *name);
    Setup &modes(const char *name, fs::perms modes);
    Setup &length(const char *name, std::uintmax_t bytes);
    Setup &host_attribute(const char *name, const char *attribute);
    // The file's modification time, to the nanosecond, so that two files certainly share it or
    // differ in it as the row says.
    Setup &modified(const char *name, std::time_t seconds, long nanoseconds = 0);
    // Code of the row's own, run once all of that is laid down.
    Setup &prepared_by(Preparation preparation);
    Setup &dos_variable(const char *variable, const char *value);
    Setup &unprivileged();
    Setup &file_size_limit(std::uint64_t bytes, bool keep_signal = false);
    Setup &standard_input(StandardInput::Kind kind);
    Setup &console_into(const char *file, bool appends = false);
    Setup &runs_under(std::vector<std::string> command);
    Setup &console_by_cmd();
    Setup &console_by_wrapper();
    Setup &drive_letter(const char *drive, const char *subfolder = "");
    Setup &needs(const char *(*why_not)());

    // One thing laid down in the folder.
    struct Step {
        enum Kind {
            link,
            hard_link,
            folder,
            fifo,
            file,
            removed,
            modes,
            length,
            attribute,
            modified
        } kind;
        std::string name;
        std::string text;          // the target, the existing file, the bytes or the attribute
        std::uintmax_t number = 0; // the modes, the length or the time's seconds
        long nanoseconds = 0;      // the time's nanoseconds
    };

    bool prior_outputs = true; // a listing and a scratch file from an earlier run
    std::vector<Step> steps;
    Preparation prepare;
    std::vector<std::pair<std::string, std::string>> dos_variables;
    bool run_unprivileged = false;
    std::uint64_t size_limit = 0;
    bool size_limit_signal = false;
    // Standard input: nothing, the input through a pipe, or the input file itself.
    StandardInput::Kind input = StandardInput::null_device;
    std::string console_file;
    bool console_appends = false;
    // Windows: the console redirected by wine's cmd, which opens the file by its Windows path
    // through drive Z:, instead of by the host.
    bool console_cmd = false;
    // The console redirected by the command the program runs under, which makes the file's
    // folder what it is for the run, instead of by the host.
    bool console_wrapper = false;
    // Windows: a drive letter of the wine prefix's own, mapped to the folder, or to a subfolder
    // of it, for the run.
    std::string letter;
    std::string letter_folder;
    // Linux: a command the program runs under, its own arguments last (strace, a shell pipe,
    // a script that mounts the folder anew).
    std::vector<std::string> wrapper;
    // Why the setup cannot be made on this machine (no root, no loop device, no FUSE), or
    // nullptr when it can: the row is then skipped with that reason.
    const char *(*unavailable)() = nullptr;
};

// One row, built with named fields, as row("HeightOne").input(...).succeeds().listing(...).
// A row that does not say what its console, listing or scratch file must be fails.
struct Case {
    Case &input(Input given);
    Case &arguments(std::vector<std::string> given);
    Case &set_up(Setup given);
    Case &fails_with(std::string message);
    Case &succeeds();
    Case &prints(std::string text, int code); // in place of the banner, too
    Case &listing(Expected expected);
    Case &scratch(Expected expected);
    Case &runs_on(Where given);
    Case &dos_drive(DosDrive given);

    std::string name;
    Input file;
    std::vector<std::string> argv{kInputName};
    Setup setup;
    std::string console; // everything after the banner
    Expected listing_file{Expected::absent, ""};
    Expected scratch_file{Expected::absent, ""};
    Where where{kLinux | kWindows | kDos | kWeb, ""};
    DosDrive dos = DosDrive::folder;
    int exit_code = -1;
    bool banner = true;
    // Whether the row said its setup, and what its console, listing and scratch file must be.
    bool said_setup = false;
    bool said_console = false;
    bool said_listing = false;
    bool said_scratch = false;
};
Case row(std::string name);

// Names the row in test output instead of dumping its bytes.
void PrintTo(const Case &row, std::ostream *out);

// Runs one row on the configured system and checks everything it expects.
void run_case(const Case &row);

// Reads the options after GoogleTest's own; false with a message for one it does not know.
//   --bitloom=PATH     the program to run (default: the one built beside these tests)
//   --emulator=CMD     a command to run it under, such as wine for a Windows build or
//                      qemu-aarch64 (qemu-user) for a static Linux one of another processor
//   --windows          the program is a Windows one: the console ends lines in CR LF
//   --dos              the program is a DOS one and runs in DOSBox, so DOSBox's rows run: the
//                      console ends lines in CR LF and file names are matched without regard
//                      to case; --emulator names the runner, tests/dos/dosbox-run.sh
//   --freedos          the same on FreeDOS, whose runner is tests/dos/freedos-run.sh
//   --dosboxx          the same in DOSBox-X, whose runner is tests/dos/dosboxx-run.js
//   --web              the program is the web build, run by tests/web/web-run.js in a
//                      folder in memory as the page runs it: only the rows whose folder the
//                      page can hold run, those that need nothing but files and their bytes
bool read_options(int argc, char **argv);

// The system the program runs on, and the command that runs it.
System target_system();
std::vector<std::string> target_command();

// The start of a shell line that runs "$@" under strace, which watches the file whose name
// follows, in the working folder, and a closing quote: strace names a path it was given unless
// it is absolute and free of links, so the folder's real path is taken in the shell.
// LeakSanitizer cannot stop a traced program to look for leaks, so a sanitizer build looks for
// none under strace.
inline constexpr char kStraceWatching[] =
    "export ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\"; "
    "exec strace -o /dev/null -P \"$(pwd -P)/";

// Console lines, written with \n, as the program's system ends them.
std::string console_text(const std::string &lines);
// Lines written with \n, each ended in CR LF instead, as DOS and Windows end them.
std::string with_crlf(const std::string &lines);

void replace_by_fifo(const fs::path &path);

} // namespace bitloom::test::e2e
