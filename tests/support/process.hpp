#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace bitloom::test {

struct ProcessResult {
    int exit_code = -1; // -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// What a child reads on standard input: /dev/null, a file (`text` is its path) or a pipe
// that holds `text` and is then closed.
struct StandardInput {
    enum Kind { null_device, file, pipe } kind = null_device;
    std::string text;
};

// How long a child may run by default: longer than each emulator runner's own limit (60 s),
// which then says what hung, and shorter than ctest's (tests/CMakeLists.txt).
inline constexpr int kChildSeconds = 100;

// How a child is started: what it reads, whether it gives up root, the size that no file it
// writes may grow beyond (0: no limit), with SIGXFSZ ignored unless `file_size_signal`, so that
// a write that reaches the limit comes back short as on a full disk instead of ending the
// child, the file in its working directory that its standard output is redirected into, as a
// shell's `>` or, with `console_appends`, `>>` would (none: it is captured), how long it may
// run, and variables of its own environment.
struct ChildSetup {
    StandardInput input;
    bool unprivileged = false;
    std::uint64_t file_size_limit = 0;
    bool file_size_signal = false;
    std::string console_file;
    bool console_appends = false;
    int seconds = kChildSeconds;
    // Set for the child alone, such as an emulator runner's settings.
    std::vector<std::pair<std::string, std::string>> environment;
    // What the capture files are named by, so that two children of one directory at once keep
    // theirs apart (empty: the directory's own name).
    std::string capture_name;
};

// The user a child runs as when it must not be root, for tests of file modes that root
// would ignore.
inline constexpr unsigned kUnprivilegedId = 65534;

// Whether run_process can run `program` as a child that is not root: always, unless this
// process is root and cannot give up its rights, or the program lies where the unprivileged
// user cannot reach it.
bool can_run_unprivileged(const std::string &program);

// Whether a program of that name lies in a folder of the PATH, as the shell finds it.
bool on_path(const std::string &program);

// Gives the folder and each entry right in it (a link itself, not what it points to), but
// nothing further down, to the unprivileged user, when this process is root.
void hand_over_to_unprivileged(const std::filesystem::path &folder);

// Runs `command` (program first) with `directory` as its working directory; its output is
// captured through files beside that directory, so that a child that outlives the program
// cannot hold a pipe open. With `unprivileged`, a child of root runs as kUnprivilegedId
// instead. A child still running after its setup's `seconds` is killed and has exit code -1,
// so that a program that blocks fails its test instead of hanging the suite.
ProcessResult run_process(const std::filesystem::path &directory,
                          const std::vector<std::string> &command, const ChildSetup &setup = {});

// A child that runs beside the test, in `directory`: its standard input a pipe this process
// holds, its standard output one it reads, its standard error this process's own. Its first
// line is read at once (what it said once it had started); it ends when its input is closed
// (release, or destruction), and is killed if it has not ended `seconds` later. It is waited
// for as long for its first line.
class PipedChild {
  public:
    PipedChild(const std::filesystem::path &directory, const std::vector<std::string> &command,
               int seconds = kSeconds);
    ~PipedChild();
    PipedChild(const PipedChild &) = delete;
    PipedChild &operator=(const PipedChild &) = delete;

    // Its first line, without its line end, or what it said nothing within.
    const std::string &said() const { return said_; }
    // Closes its input and waits for it to end.
    void release();

  private:
    static constexpr int kSeconds = 60;
    std::string first_line() const;

    int seconds_;
    pid_t child_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string said_;
};

std::string read_file(const std::filesystem::path &path);
void write_file(const std::filesystem::path &path, const std::string &bytes);

// A fresh, empty directory under the system's temporary directory, removed on destruction.
struct ScratchDirectory {
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory &) = delete;
    ScratchDirectory &operator=(const ScratchDirectory &) = delete;
    std::filesystem::path path;
};

} // namespace bitloom::test
