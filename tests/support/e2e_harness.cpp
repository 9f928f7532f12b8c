#include "e2e_harness.hpp"

#include "support/bitmap_builder.hpp"
#include "support/console_texts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace bitloom::test::e2e {

namespace {

// The tallest sprite's scratch file: a copy of its 62 bytes of headers and 16383 rows of 4
// bytes.
constexpr std::size_t kTallestScratch = 62 + 16383 * 4;
// Longer than the scratch file of every row whose bitmap is no longer than the tallest
// sprite's, so that a missing truncation shows there. The few longer bitmaps (a height of
// 40000, the tallest sprite before many bytes) write over all of it.
const std::string kPriorScratch(kTallestScratch + 1, 's');

// The program under test and how its console looks, from the command line.
struct Target {
    std::vector<std::string> command{BITLOOM_EXECUTABLE};
    System system = kLinux;
    bool console_crlf() const { return system != kLinux && system != kWeb; }
    bool dos_names() const { return (system & (kDos | kDosBoxX)) != 0; }
};

Target &target() {
    static Target configured;
    return configured;
}

fs::path fixtures_folder() {
    return BITLOOM_FIXTURES;
}

std::string input_bytes(const Case &row) {
    return row.file.fixture.empty() ? row.file.bytes
                                    : read_file(fixtures_folder() / row.file.fixture);
}

std::string lower_case(std::string name) {
    for (char &letter : name) {
        letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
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

// The bytes of a file the run wrote: the row's own, a fixture's, or the input's, as it is or
// word-reversed. expect_file checks the other kinds itself.
void expect_written_bytes(const fs::path &path, const Expected &expected, const Case &row) {
    switch (expected.kind) {
    case Expected::bytes:
        EXPECT_EQ(read_file(path), expected.text);
        return;
    case Expected::fixture:
        EXPECT_EQ(read_file(path), read_file(fixtures_folder() / expected.text));
        return;
    case Expected::reversed_input:
        EXPECT_EQ(read_file(path), reference_reversal(input_bytes(row)));
        return;
    case Expected::input:
        EXPECT_EQ(read_file(path), input_bytes(row));
        return;
    case Expected::absent:
    case Expected::prior:
    case Expected::as_set_up:
    case Expected::console:
        return;
    }
}

// What the setup left at one of the own files' names, looked at before the run: its type, and
// a link's target, a folder's entries, and the file's device and inode number.
struct Made {
    fs::file_type type = fs::file_type::not_found;
    fs::path target;
    std::set<std::string> entries;
    dev_t device = 0;
    ino_t inode = 0;
};

Made made_at(const fs::path &path) {
    Made made;
    made.type = fs::symlink_status(path).type();
    if (made.type == fs::file_type::symlink) {
        made.target = fs::read_symlink(path);
    }
    if (made.type == fs::file_type::directory) {
        for (const auto &entry : fs::directory_iterator(path)) {
            made.entries.insert(entry.path().filename().string());
        }
    }
    struct stat status {};
    if (lstat(path.c_str(), &status) == 0) {
        made.device = status.st_dev;
        made.inode = status.st_ino;
    }
    return made;
}

// The link, folder or FIFO the setup made, left as it was: a link to the same target, the
// same folder with the same entries, the same FIFO. The DOS runners that copy the folder onto
// a FAT image copy it back anew, so there a folder is only the same by its entries.
void expect_as_set_up(const fs::path &path, const Made &before) {
    const Made after = made_at(path);
    ASSERT_TRUE(before.type == fs::file_type::symlink || before.type == fs::file_type::directory ||
                before.type == fs::file_type::fifo)
        << "the setup made no link, folder or FIFO here";
    ASSERT_EQ(after.type, before.type) << "not the kind of file the setup made";
    EXPECT_EQ(after.target, before.target) << "not the link the setup made";
    EXPECT_EQ(after.entries, before.entries) << "not the folder the setup made";
    if (!target().dos_names()) {
        EXPECT_TRUE(after.device == before.device && after.inode == before.inode)
            << "not the file the setup made";
    }
}

void expect_file(const fs::path &path, const Expected &expected, const Case &row,
                 const std::string &prior, const Made &made) {
    SCOPED_TRACE(path.filename().string());
    switch (expected.kind) {
    case Expected::absent:
        EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
        return;
    case Expected::as_set_up:
        expect_as_set_up(path, made);
        return;
    case Expected::console:
        return;
    case Expected::prior:
        EXPECT_EQ(read_file(path), prior);
        return;
    case Expected::bytes:
    case Expected::fixture:
    case Expected::reversed_input:
    case Expected::input:
        break;
    }
    expect_written_bytes(path, expected, row);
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

// The bytes of every regular file in the folder but the program's own and the console's, by
// name: the run must leave each as it was.
std::map<std::string, std::string> other_files_in(const fs::path &folder, const Case &row) {
    std::map<std::string, std::string> files;
    for (const auto &entry : fs::directory_iterator(folder)) {
        const std::string filename = entry.path().filename().string();
        const std::string name = target().dos_names() ? lower_case(filename) : filename;
        if (fs::is_regular_file(fs::symlink_status(entry.path())) && name != "sprite.txt" &&
            name != "sprite.tmp" && name != row.setup.console_file) {
            files.emplace(name, read_file(entry.path()));
        }
    }
    return files;
}

// The wine prefix's link for the drive letter `letter` starts with.
fs::path drive_letter_link(const std::string &letter) {
    const char *prefix = std::getenv("WINEPREFIX");
    const fs::path prefix_folder =
        prefix != nullptr ? fs::path(prefix) : fs::path(std::getenv("HOME")) / ".wine";
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter[0])));
    return prefix_folder / "dosdevices" / (std::string(1, lower) + ":");
}

// A host path as a Windows program under wine names it, through drive Z:.
std::string windows_path(const std::string &host_path) {
    std::string path = "Z:" + host_path;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// An argument as the program gets it: kFolder stands for the folder's absolute Windows path
// through drive Z:.
std::string argument_for(const std::string &argument, const fs::path &folder) {
    if (argument.rfind(kFolder, 0) != 0) {
        return argument;
    }
    return windows_path(folder.string() + "/" + argument.substr(std::strlen(kFolder)));
}

// The command that runs the row: the program with its arguments, or, where wine's cmd
// redirects the console, cmd given that command line with the redirection.
std::vector<std::string> command_for(const Case &row, const fs::path &folder) {
    std::vector<std::string> command = row.setup.wrapper;
    command.insert(command.end(), target().command.begin(), target().command.end());
    for (const std::string &argument : row.argv) {
        command.push_back(argument_for(argument, folder));
    }
    if (!row.setup.console_cmd) {
        return command;
    }
    std::string line = windows_path(command[1]);
    for (std::size_t word = 2; word < command.size(); ++word) {
        line += " " + command[word];
    }
    line += row.setup.console_appends ? " >> " : " > ";
    line += windows_path((folder / row.setup.console_file).string());
    return {command[0], "cmd", "/c", line};
}

// Gives a file the modification time `seconds` and `nanoseconds` (its access time too).
void stamp(const fs::path &path, std::time_t seconds, long nanoseconds) {
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
        throw std::runtime_error("cannot give " + path.string() + " its time");
    }
}

// Lays down one thing a setup names in the folder.
void lay_down(const fs::path &folder, const Setup::Step &step) {
    const fs::path path = folder / step.name;
    switch (step.kind) {
    case Setup::Step::link:
        fs::remove(path);
        fs::create_symlink(step.text, path);
        return;
    case Setup::Step::hard_link:
        fs::remove(path);
        fs::create_hard_link(folder / step.text, path);
        return;
    case Setup::Step::folder:
        fs::remove(path);
        fs::create_directory(path);
        return;
    case Setup::Step::fifo:
        replace_by_fifo(path);
        return;
    case Setup::Step::file:
        write_file(path, step.text);
        return;
    case Setup::Step::removed:
        fs::remove(path);
        return;
    case Setup::Step::modes:
        fs::permissions(path, static_cast<fs::perms>(step.number));
        return;
    case Setup::Step::length:
        fs::resize_file(path, step.number);
        return;
    case Setup::Step::attribute:
        if (setxattr(path.c_str(), "user.DOSATTRIB", step.text.data(), step.text.size(), 0) != 0) {
            throw std::runtime_error("cannot give " + path.string() + " the attribute " +
                                     step.text);
        }
        return;
    case Setup::Step::modified:
        stamp(path, static_cast<std::time_t>(step.number), step.nanoseconds);
        return;
    }
}

// The row's folder before the run: the earlier outputs, then the input, so that an input
// named like one of them replaces it, then what the setup makes.
void prepare(const fs::path &folder, const Case &row) {
    const Setup &setup = row.setup;
    if (setup.prior_outputs) {
        write_file(folder / "sprite.txt", kPriorListing);
        write_file(folder / "sprite.tmp", kPriorScratch);
    }
    if (!row.file.fixture.empty()) {
        fs::copy_file(fixtures_folder() / row.file.fixture, folder / row.file.name,
                      fs::copy_options::overwrite_existing);
    } else if (row.file.present) {
        write_file(folder / row.file.name, row.file.bytes);
    }
    for (const Setup::Step &step : setup.steps) {
        lay_down(folder, step);
    }
    if (setup.prepare) {
        setup.prepare(folder, row);
    }
    if (!setup.letter.empty()) {
        const fs::path link = drive_letter_link(setup.letter);
        fs::remove(link);
        fs::create_symlink(setup.letter_folder.empty() ? folder : folder / setup.letter_folder,
                           link);
    }
    if (setup.run_unprivileged) {
        hand_over_to_unprivileged(folder);
    }
}

// How the child is started: standard input, the console, and on DOS the runner's variables,
// which go to the child alone.
ChildSetup child_setup(const fs::path &folder, const Case &row) {
    const Setup &setup = row.setup;
    ChildSetup child;
    switch (setup.input) {
    case StandardInput::pipe:
        child.input = {StandardInput::pipe, input_bytes(row)};
        break;
    case StandardInput::file:
        child.input = {StandardInput::file, (folder / row.file.name).string()};
        break;
    case StandardInput::null_device:
        break;
    }
    child.unprivileged = setup.run_unprivileged;
    if (target().dos_names()) {
        child.environment = setup.dos_variables;
        if (row.dos == DosDrive::fat_image) {
            child.environment.emplace_back("BITLOOM_DOS_IMAGE", "1");
        }
        if (row.dos == DosDrive::second_letter) {
            child.environment.emplace_back("BITLOOM_DOS_SECOND_DRIVE", "E");
        }
    } else {
        // A limit on the runner's process would meet the emulator's own files.
        child.file_size_limit = setup.size_limit;
        child.file_size_signal = setup.size_limit_signal;
        child.console_file = setup.console_cmd || setup.console_wrapper ? "" : setup.console_file;
        child.console_appends = setup.console_appends;
    }
    return child;
}

// What the program wrote to its console: the capture, or the file it was redirected into,
// less what that file held before, `before`.
std::string console_of(const fs::path &folder, const Case &row, const ProcessResult &result,
                       const std::string &before) {
    const Setup &setup = row.setup;
    if (setup.console_file.empty()) {
        return result.out;
    }
    EXPECT_EQ(result.out, "") << "the console was redirected";
    std::string console = read_file(file_in(folder, setup.console_file));
    if (setup.console_appends) {
        EXPECT_EQ(console.substr(0, before.size()), before);
        console.erase(0, before.size());
    }
    return console;
}

// Puts back what the row's setup changed for the run alone: the scratch file's modes and the
// wine prefix's drive letter.
void undo_setup(const fs::path &folder, const Case &row, const ChildSetup &child) {
    if (child.unprivileged && fs::exists(folder / "sprite.tmp")) {
        // Back to modes under which the files can be checked.
        fs::permissions(folder / "sprite.tmp", fs::perms::owner_read, fs::perm_options::add);
    }
    if (!row.setup.letter.empty()) {
        fs::remove(drive_letter_link(row.setup.letter));
    }
}

// The run's console, nothing on its standard error, and its exit code.
void expect_console_and_exit_code(const fs::path &folder, const Case &row,
                                  const ProcessResult &result, const std::string &console_before) {
    const std::string console = console_of(folder, row, result, console_before);
    EXPECT_EQ(console, console_text(row.banner ? kBanner + row.console : row.console));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_code, row.exit_code);
}

// Nothing ever writes to the bitmap. What a link leads to that is no file is not read.
void expect_input_unchanged(const fs::path &folder, const Case &row) {
    const fs::path input = file_in(folder, lower_case(row.file.name));
    if (row.file.present && fs::is_regular_file(input)) {
        EXPECT_EQ(read_file(input), input_bytes(row)) << "the input changed";
    }
}

// Nor does it write to any other file it finds there, such as the user's files on a full DOS
// disk.
void expect_other_files_unchanged(const fs::path &folder,
                                  const std::map<std::string, std::string> &others_before) {
    for (const auto &[name, bytes] : others_before) {
        const fs::path other = file_in(folder, name);
        EXPECT_TRUE(fs::exists(other)) << name << " is gone";
        if (fs::is_regular_file(other)) {
            EXPECT_EQ(read_file(other), bytes) << name << " changed";
        }
    }
}

// The run leaves no file behind but its own two and the one its console went into.
void expect_nothing_left_behind(const fs::path &folder, const Case &row,
                                const std::set<std::string> &names_before) {
    std::set<std::string> names_after = names_in(folder);
    names_after.erase("sprite.txt");
    names_after.erase("sprite.tmp");
    names_after.erase(row.setup.console_file);
    names_after.insert(names_before.begin(), names_before.end());
    EXPECT_EQ(names_after.size(), names_before.size()) << "the run left other files behind";
}

// Keeps wine's own messages off the program's standard error, skips the optional
// components a new prefix would wait minutes for, and lets wine read the arguments as UTF-8.
void quiet_emulator() {
    setenv("WINEDEBUG", "-all", 0);
    setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 0);
    setenv("LC_ALL", "C.UTF-8", 0);
}

// Whether the page can hold what the row's setup makes: the page's folder holds the files a
// user picks and those the run writes, and nothing else. A link, a FIFO, a device, another
// user, a file-size limit, a standard input or a console that is a file are not in it.
bool page_can_hold(const Setup &setup) {
    return setup.steps.empty() && !setup.prepare && setup.console_file.empty() &&
           !setup.run_unprivileged && setup.size_limit == 0 &&
           setup.input == StandardInput::null_device && setup.wrapper.empty() &&
           setup.letter.empty() && setup.dos_variables.empty();
}

// Whether the DOS runner mounts a host disk of the row's own, which only root can.
bool mounts_a_host_disk(const Setup &setup) {
    return std::any_of(
        setup.dos_variables.begin(), setup.dos_variables.end(),
        [](const auto &variable) { return variable.first == "BITLOOM_DOS_HOST_DISK_KIB"; });
}

} // namespace

Expected bytes(std::string text) {
    return {Expected::bytes, std::move(text)};
}

Expected fixture(std::string name) {
    return {Expected::fixture, std::move(name)};
}

Input no_input() {
    return {};
}

Input raw(std::string bytes) {
    return {true, std::move(bytes), "", kInputName};
}

Input from_fixture(std::string name) {
    return {true, "", std::move(name), kInputName};
}

Input named(std::string name, std::string bytes) {
    return {true, std::move(bytes), "", std::move(name)};
}

Setup &Setup::fresh_folder() {
    prior_outputs = false;
    return *this;
}

Setup &Setup::link(const char *name, const char *target) {
    steps.push_back({Step::link, name, target});
    return *this;
}

Setup &Setup::hard_link(const char *name, const char *existing) {
    steps.push_back({Step::hard_link, name, existing});
    return *this;
}

Setup &Setup::folder(const char *name) {
    steps.push_back({Step::folder, name, ""});
    return *this;
}

Setup &Setup::fifo(const char *name) {
    steps.push_back({Step::fifo, name, ""});
    return *this;
}

Setup &Setup::file(const char *name, std::string bytes) {
    steps.push_back({Step::file, name, std::move(bytes)});
    return *this;
}

Setup &Setup::removed(const char *name) {
    steps.push_back({Step::removed, name, ""});
    return *this;
}

Setup &Setup::modes(const char *name, fs::perms modes) {
    steps.push_back({Step::modes, name, "", static_cast<std::uintmax_t>(modes)});
    return *this;
}

Setup &Setup::length(const char *name, std::uintmax_t bytes) {
    steps.push_back({Step::length, name, "", bytes});
    return *this;
}

Setup &Setup::modified(const char *name, std::time_t seconds, long nanoseconds) {
    steps.push_back({Step::modified, name, "", static_cast<std::uintmax_t>(seconds), nanoseconds});
    return *this;
}

Setup &Setup::host_attribute(const char *name, const char *attribute) {
    steps.push_back({Step::attribute, name, attribute});
    return *this;
}

Setup &Setup::prepared_by(Preparation preparation) {
    prepare = std::move(preparation);
    return *this;
}

Setup &Setup::dos_variable(const char *variable, const char *value) {
    dos_variables.emplace_back(variable, value);
    return *this;
}

Setup &Setup::unprivileged() {
    run_unprivileged = true;
    return *this;
}

Setup &Setup::file_size_limit(std::uint64_t bytes, bool keep_signal) {
    size_limit = bytes;
    size_limit_signal = keep_signal;
    return *this;
}

Setup &Setup::standard_input(StandardInput::Kind kind) {
    input = kind;
    return *this;
}

Setup &Setup::console_into(const char *file, bool appends) {
    console_file = file;
    console_appends = appends;
    return *this;
}

Setup &Setup::console_by_cmd() {
    console_cmd = true;
    return *this;
}

Setup &Setup::console_by_wrapper() {
    console_wrapper = true;
    return *this;
}

Setup &Setup::needs(const char *(*why_not)()) {
    unavailable = why_not;
    return *this;
}

Setup &Setup::drive_letter(const char *drive, const char *subfolder) {
    letter = drive;
    letter_folder = subfolder;
    return *this;
}

Setup &Setup::runs_under(std::vector<std::string> command) {
    wrapper = std::move(command);
    return *this;
}

Case row(std::string name) {
    Case new_row;
    new_row.name = std::move(name);
    return new_row;
}

void PrintTo(const Case &row, std::ostream *out) {
    *out << row.name;
}

Case &Case::input(Input given) {
    file = std::move(given);
    return *this;
}

Case &Case::arguments(std::vector<std::string> given) {
    argv = std::move(given);
    return *this;
}

Case &Case::set_up(Setup given) {
    said_setup = true;
    setup = std::move(given);
    return *this;
}

Case &Case::fails_with(std::string message) {
    said_console = true;
    console = std::move(message);
    exit_code = 1;
    return *this;
}

Case &Case::succeeds() {
    said_console = true;
    console = kSuccess;
    exit_code = 0;
    return *this;
}

Case &Case::prints(std::string text, int code) {
    said_console = true;
    console = std::move(text);
    exit_code = code;
    banner = false;
    return *this;
}

Case &Case::listing(Expected expected) {
    said_listing = true;
    listing_file = std::move(expected);
    return *this;
}

Case &Case::scratch(Expected expected) {
    said_scratch = true;
    scratch_file = std::move(expected);
    return *this;
}

Case &Case::runs_on(Where given) {
    where = given;
    return *this;
}

Case &Case::dos_drive(DosDrive given) {
    dos = given;
    return *this;
}

void replace_by_fifo(const fs::path &path) {
    fs::remove(path);
    if (mkfifo(path.c_str(), 0644) != 0) {
        throw std::runtime_error("cannot make a FIFO at " + path.string());
    }
}

System target_system() {
    return target().system;
}

std::string with_crlf(const std::string &lines) {
    std::string text;
    for (const char character : lines) {
        text += character == '\n' ? "\r\n" : std::string(1, character);
    }
    return text;
}

std::string console_text(const std::string &lines) {
    return target().console_crlf() ? with_crlf(lines) : lines;
}

std::vector<std::string> target_command() {
    return target().command;
}

void run_case(const Case &row) {
    ASSERT_TRUE(row.said_setup && row.said_console && row.said_listing && row.said_scratch)
        << "the row does not say its setup, console, listing and scratch file";
    if ((row.where.systems & target().system) == 0) {
        GTEST_SKIP() << row.where.reason;
    }
    if (target().system == kWeb && !page_can_hold(row.setup)) {
        GTEST_SKIP() << "the page's folder holds files alone, with no link, device or console";
    }
    if (row.setup.unavailable != nullptr) {
        if (const char *why_not = row.setup.unavailable()) {
            GTEST_SKIP() << why_not;
        }
    }
    if (target().dos_names() && mounts_a_host_disk(row.setup) && geteuid() != 0) {
        GTEST_SKIP() << "only root can mount the host disk of the row's own";
    }
    const ScratchDirectory folder;
    prepare(folder.path, row);
    const std::set<std::string> names_before = names_in(folder.path);
    const std::string console_before =
        row.setup.console_appends ? read_file(file_in(folder.path, row.setup.console_file)) : "";
    const std::map<std::string, std::string> others_before = other_files_in(folder.path, row);
    const Made listing_made = made_at(file_in(folder.path, "sprite.txt"));
    const Made scratch_made = made_at(file_in(folder.path, "sprite.tmp"));

    const std::vector<std::string> command = command_for(row, folder.path);
    const ChildSetup child = child_setup(folder.path, row);
    if (child.unprivileged && !can_run_unprivileged(command.front())) {
        GTEST_SKIP() << "this process is root and cannot run the program as another user";
    }
    const ProcessResult result = run_process(folder.path, command, child);
    undo_setup(folder.path, row, child);

    expect_console_and_exit_code(folder.path, row, result, console_before);
    expect_file(file_in(folder.path, "sprite.txt"), row.listing_file, row, kPriorListing,
                listing_made);
    expect_file(file_in(folder.path, "sprite.tmp"), row.scratch_file, row, kPriorScratch,
                scratch_made);
    expect_input_unchanged(folder.path, row);
    expect_other_files_unchanged(folder.path, others_before);
    expect_nothing_left_behind(folder.path, row, names_before);
}

bool read_options(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option.rfind("--bitloom=", 0) == 0) {
            target().command.back() = option.substr(std::strlen("--bitloom="));
        } else if (option.rfind("--emulator=", 0) == 0) {
            target().command.insert(target().command.begin(),
                                    option.substr(std::strlen("--emulator=")));
            quiet_emulator();
        } else if (option == "--windows") {
            target().system = kWindows;
        } else if (option == "--dos") {
            target().system = kDosBox;
        } else if (option == "--freedos") {
            target().system = kFreeDos;
        } else if (option == "--dosboxx") {
            target().system = kDosBoxX;
        } else if (option == "--web") {
            target().system = kWeb;
        } else {
            (void)std::fprintf(stderr, "unknown option %s\n", option.c_str());
            return false;
        }
    }
    return true;
}

} // namespace bitloom::test::e2e
