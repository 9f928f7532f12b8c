/*
 * Runs programs as child processes for the tests and gathers what they print. run_process() opens
 * the input, forks, lets the child set up its descriptors, folder, environment, user and limits
 * before exec, then waits with a deadline and reads the capture files back. PipedChild instead
 * keeps a child running between its first line of output and release(), which closes its pipes and
 * waits for it. In a child, a failed setup step ends in exit code 127, so the parent sees it as an
 * exit code and not as an exception.
 */
#include "process.hpp"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace bitloom::test {

namespace fs = std::filesystem;

namespace {

// A pipe whose write end is closed once it holds `bytes`, which must fit in the pipe's
// buffer; the read end is returned.
int filled_pipe(const std::string &bytes) {
    int ends[2];
    if (pipe(ends) != 0 ||
        write(ends[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("cannot fill a pipe");
    }
    // With the write end left open, the reader would wait for more after the last byte instead of
    // reaching end of file.
    close(ends[1]);
    return ends[0];
}

int input_descriptor(const StandardInput &input) {
    switch (input.kind) {
    case StandardInput::pipe:
        return filled_pipe(input.text);
    case StandardInput::file:
        // This runs before the fork, so a relative path is taken from the test's own folder, not
        // the child's. A failed open passes on -1, which exec_child() turns into exit code 127.
        return open(input.text.c_str(), O_RDONLY);
    case StandardInput::null_device:
        break;
    }
    return open("/dev/null", O_RDONLY);
}

bool drop_root() {
    // The user ID goes last: once it is given up, the process may no longer change its groups. A
    // process that is not root counts as already dropped.
    return geteuid() != 0 || (setgroups(0, nullptr) == 0 && setgid(kUnprivilegedId) == 0 &&
                              setuid(kUnprivilegedId) == 0);
}

// An ignored signal stays ignored across exec.
bool limit_file_size(std::uint64_t limit, bool keep_signal) {
    if (limit == 0) {
        return true;
    }
    const rlimit size{limit, limit};
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG; with the signal kept at its
    // default, it kills the program.
    return (keep_signal || signal(SIGXFSZ, SIG_IGN) != SIG_ERR) &&
           setrlimit(RLIMIT_FSIZE, &size) == 0;
}

bool set_environment(const std::vector<std::pair<std::string, std::string>> &variables) {
    return std::all_of(variables.begin(), variables.end(), [](const auto &variable) {
        return setenv(variable.first.c_str(), variable.second.c_str(), 1) == 0;
    });
}

// The files beside the working directory that a child's standard output and standard error
// are captured in.
struct Capture {
    fs::path out;
    fs::path err;
};

// Standard output: the capture file, or the file the setup redirects it into, opened as a
// shell opens it.
int output_descriptor(const fs::path &directory, const Capture &capture, const ChildSetup &setup) {
    if (setup.console_file.empty()) {
        return open(capture.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    const int mode = setup.console_appends ? O_APPEND : O_TRUNC;
    // The child has not changed folder yet, so the name is joined to `directory` here.
    return open((directory / setup.console_file).c_str(), O_WRONLY | O_CREAT | mode, 0644);
}

// Runs COMMAND in place of the child, found on the PATH; a child that cannot run it ends with
// 127, as a shell's does.
[[noreturn]] void exec_command(const std::vector<std::string> &command) {
    std::vector<char *> argv;
    argv.reserve(command.size() + 1);
    for (const std::string &word : command) {
        // execvp() takes pointers to non-const characters but does not change the words.
        argv.push_back(const_cast<char *>(word.c_str()));
    }
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // execvp() returns only on failure. _exit() skips the exit handlers and stdio buffers copied
    // from the parent, whose pending output would otherwise appear twice.
    _exit(127);
}

[[noreturn]] void exec_child(const fs::path &directory, const std::vector<std::string> &command,
                             int in_fd, const Capture &capture, const ChildSetup &setup) {
    const int out_fd = output_descriptor(directory, capture, setup);
    const int err_fd = open(capture.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The order matters: the files are opened while the child still has its first user's rights,
    // and the environment is set before the exec, so a PATH given there decides where the command
    // is found. The first failing step skips the rest.
    if (in_fd < 0 || out_fd < 0 || err_fd < 0 || dup2(in_fd, 0) < 0 || dup2(out_fd, 1) < 0 ||
        dup2(err_fd, 2) < 0 || chdir(directory.c_str()) != 0 ||
        !set_environment(setup.environment) || (setup.unprivileged && !drop_root()) ||
        !limit_file_size(setup.file_size_limit, setup.file_size_signal)) {
        _exit(127);
    }
    exec_command(command);
}

} // namespace

bool on_path(const std::string &program) {
    const char *variable = std::getenv("PATH");
    const std::string folders = variable != nullptr ? variable : "";
    for (std::size_t start = 0; start <= folders.size();) {
        // The last folder has no colon after it, so find() gives npos and min() cuts it to the
        // length. "/bin:/usr/bin" gives 0 to 4, then 5 to 13; the next start, 14, ends the loop.
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const fs::path candidate = fs::path(folders.substr(start, end - start)) / program;
        if (access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

bool can_run_unprivileged(const std::string &program) {
    if (geteuid() != 0) {
        return true;
    }
    // Dropping root cannot be undone, so a child does it and answers by its exit code. access()
    // judges by the real user ID, which setuid() changes too when root calls it.
    const pid_t child = fork();
    if (child == 0) {
        _exit(drop_root() && access(program.c_str(), X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

void hand_over_to_unprivileged(const fs::path &folder) {
    if (geteuid() != 0) {
        return;
    }
    if (lchown(folder.c_str(), kUnprivilegedId, kUnprivilegedId) != 0) {
        throw std::runtime_error("cannot hand over " + folder.string());
    }
    // Only the folder and its direct entries change hands, not what lies in subfolders. lchown()
    // changes a symbolic link itself and leaves its target alone.
    for (const auto &entry : fs::directory_iterator(folder)) {
        if (lchown(entry.path().c_str(), kUnprivilegedId, kUnprivilegedId) != 0) {
            throw std::runtime_error("cannot hand over " + entry.path().string());
        }
    }
}

namespace {

// The child's wait status, once it has ended or been killed for running out of time.
int wait_for(pid_t child, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child) {
            return status;
        }
        if (ended < 0) {
            throw std::runtime_error("waitpid failed");
        }
        if (std::chrono::steady_clock::now() > deadline) {
            // The loop goes on after the kill, so that the next waitpid() collects the child and
            // no zombie is left.
            kill(child, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace

ProcessResult run_process(const fs::path &directory, const std::vector<std::string> &command,
                          const ChildSetup &setup) {
    // For the folder /tmp/a/run the captures are /tmp/a/run.out and /tmp/a/run.err. Runs at the
    // same time with the same name would overwrite each other's, so they need a `capture_name`
    // each.
    const std::string name =
        setup.capture_name.empty() ? directory.filename().string() : setup.capture_name;
    const Capture capture{directory.parent_path() / (name + ".out"),
                          directory.parent_path() / (name + ".err")};
    const int in_fd = input_descriptor(setup.input);
    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        exec_child(directory, command, in_fd, capture, setup);
    }
    close(in_fd);
    const int status = wait_for(child, std::chrono::seconds(setup.seconds));
    ProcessResult result;
    // A child ended by a signal, the kill at the deadline included, has no exit code and gives -1.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // When the console goes into a file of the setup's, no capture of it exists: read_file() then
    // gives an empty string and the remove below does nothing.
    result.out = read_file(capture.out);
    result.err = read_file(capture.err);
    fs::remove(capture.out);
    fs::remove(capture.err);
    return result;
}

PipedChild::PipedChild(const fs::path &directory, const std::vector<std::string> &command,
                       int seconds)
    : seconds_(seconds) {
    int input[2];
    int output[2];
    if (pipe(input) != 0 || pipe(output) != 0) {
        throw std::runtime_error("cannot make the pipes of a child");
    }
    child_ = fork();
    if (child_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child_ == 0) {
        if (dup2(input[0], 0) < 0 || dup2(output[1], 1) < 0 || chdir(directory.c_str()) != 0) {
            _exit(127);
        }
        // If the child kept this copy of its own input's write end, it would never see end of file
        // when release() closes the parent's.
        close(input[1]);
        close(output[0]);
        exec_command(command);
    }
    close(input[0]);
    // Without this close, first_line() would not see end of file if the child ended without a
    // line.
    close(output[1]);
    input_ = input[1];
    output_ = output[0];
    // The constructor returns only once the child has printed a line, ended its output or kept
    // silent too long.
    said_ = first_line();
}

PipedChild::~PipedChild() {
    release();
}

void PipedChild::release() {
    if (child_ <= 0) {
        return;
    }
    // End of file on its input is the child's cue to finish; it is killed only if it is still
    // running after `seconds_`.
    close(input_);
    close(output_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds_);
    int status = 0;
    while (waitpid(child_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child_, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // This makes a second call, such as the destructor's after an explicit release(), do nothing.
    child_ = -1;
}

std::string PipedChild::first_line() const {
    std::string line;
    pollfd ready{output_, POLLIN, 0};
    char received = 0;
    // Reading one byte at a time leaves whatever follows the newline in the pipe. Dropping '\r'
    // makes a line ended by "\r\n" come out the same as one ended by "\n".
    while (poll(&ready, 1, seconds_ * 1000) == 1 && read(output_, &received, 1) == 1 &&
           received != '\n') {
        if (received != '\r') {
            line += received;
        }
    }
    return line.empty() ? "nothing within " + std::to_string(seconds_) + " s" : line;
}

std::string read_file(const fs::path &path) {
    // A file that cannot be opened reads as empty, without an error.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open or write leaves the stream in a failed state, so this one check covers them
    // all; the destructor's own flush would fail silently.
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

ScratchDirectory::ScratchDirectory() {
    std::string pattern = (fs::temp_directory_path() / "bitloom-test-XXXXXX").string();
    // mkdtemp() writes the name it chose over the six X's, so `path` is set only afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path = pattern;
}

ScratchDirectory::~ScratchDirectory() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

} // namespace bitloom::test
