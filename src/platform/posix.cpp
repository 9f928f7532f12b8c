// The platform layer for Linux and other POSIX systems, straight over the system calls: a
// file is its descriptor, nothing is buffered, so a write the system refuses shows in the
// call that made it (and one it fails to store later, at the close), and a file's identity is
// its device and inode, asked of the open descriptor.
#include "platform.hpp"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bitloom::platform {

namespace {

constexpr int kStandardOutput = 1;
// What a new file gets before the umask, as any program that writes documents gives.
constexpr mode_t kNewFileMode = 0666;
// No open waits (a FIFO opens at once, for writing only when it has a reader, and is then
// refused by its type), none makes a terminal the process's own, and no descriptor outlives
// the program in a child.
constexpr int kOpenFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
constexpr unsigned kWordBits = 32;
constexpr unsigned char kLineEnd[] = {'\n'};

bool is_regular(int descriptor) {
    struct stat info {};
    return fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
}

// The descriptor of a regular file opened with `flags`, or kNoHandle. The type is that of the
// file opened, so a name that changes between two look-ups cannot slip anything else in.
int open_regular(const char *path, int flags) {
    const int descriptor = ::open(path, flags | kOpenFlags, kNewFileMode);
    if (descriptor < 0) {
        return kNoHandle;
    }
    if (!is_regular(descriptor)) {
        ::close(descriptor);
        return kNoHandle;
    }
    return descriptor;
}

// A file's identity: its device and its inode.
struct Identity {
    std::uint64_t device;
    std::uint64_t inode;
};

Identity identity_of(const struct stat &info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

std::uint32_t low_word(std::uint64_t value) {
    return static_cast<std::uint32_t>(value);
}

std::uint32_t high_word(std::uint64_t value) {
    return static_cast<std::uint32_t>(value >> kWordBits);
}

std::uint64_t joined(std::uint32_t low, std::uint32_t high) {
    return std::uint64_t{high} << kWordBits | low;
}

// A name that does not exist, or leads through something that is no directory, is no file,
// unless it is a link that leads nowhere yet: creating the name would create its target,
// which may be any file. Any other failure leaves the question open.
Sameness sameness_of_missing(const char *name, int error) {
    struct stat link {};
    if ((error == ENOENT || error == ENOTDIR) && lstat(name, &link) != 0) {
        return Sameness::different;
    }
    return Sameness::unknown;
}

// Whether the file `name` leads to, links followed, is the one of identity `known`.
Sameness compare_with_name(Identity known, const char *name) {
    struct stat info {};
    if (stat(name, &info) != 0) {
        return sameness_of_missing(name, errno);
    }
    const Identity found = identity_of(info);
    return found.device == known.device && found.inode == known.inode ? Sameness::same
                                                                      : Sameness::different;
}

} // namespace

// A write beyond a file-size limit (ulimit -f) would otherwise end the process with SIGXFSZ
// and no message, leaving a cut listing; ignored, the write fails with EFBIG and is reported.
// Likewise a console that is a pipe nobody reads (bitloom ship.bmp | true) would end the run
// with SIGPIPE at its banner; ignored, the console's write fails and the run goes on.
void prepare_process() {
    static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
}

const PathChar *first_argument(int argc, char *argv[]) {
    return argc > 1 ? argv[1] : nullptr;
}

InputFile open_path_for_reading(const PathChar *path) {
    return {open_regular(path, O_RDONLY)};
}

InputFile open_for_reading(const char *name) {
    return {open_regular(name, O_RDONLY)};
}

// Opened without truncating, so that a FIFO or a device is never written or truncated, and
// truncated once it is known to be a regular file.
OutputFile create_for_writing(const char *name) {
    const int descriptor = open_regular(name, O_WRONLY | O_CREAT);
    if (descriptor != kNoHandle && ftruncate(descriptor, 0) != 0) {
        ::close(descriptor);
        return {kNoHandle};
    }
    return {descriptor};
}

// read() may return less than asked for before the end, or be interrupted; this reads on
// until the end or a failure.
std::size_t read_bytes(InputFile file, unsigned char *bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t count = ::read(file.handle, bytes + done, size - done);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        done += static_cast<std::size_t>(count);
    }
    return done;
}

// A full disk or a file-size limit gives a short count, then a failure.
std::size_t write_bytes(OutputFile file, const unsigned char *bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t count = ::write(file.handle, bytes + done, size - done);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        done += static_cast<std::size_t>(count);
    }
    return done;
}

bool seek_to(InputFile file, FileOffset offset) {
    return offset >= 0 && lseek(file.handle, static_cast<off_t>(offset), SEEK_SET) == offset;
}

FileOffset file_length(InputFile file) {
    const off_t end = lseek(file.handle, 0, SEEK_END);
    return end < 0 ? -1 : static_cast<FileOffset>(end);
}

Sameness same_file(InputFile opened, const PathChar * /*path*/, const char *name) {
    struct stat info {};
    if (fstat(opened.handle, &info) != 0) {
        return Sameness::unknown;
    }
    return compare_with_name(identity_of(info), name);
}

Sameness same_own_files(const char *first, const char *second) {
    struct stat info {};
    if (stat(first, &info) != 0) {
        return sameness_of_missing(first, errno);
    }
    return compare_with_name(identity_of(info), second);
}

// Only a regular file can be one of the program's files: they are never created as
// anything else.
Console console_at_start() {
    struct stat info {};
    if (fstat(kStandardOutput, &info) != 0 || !S_ISREG(info.st_mode)) {
        return {false, {}};
    }
    const Identity file = identity_of(info);
    return {true,
            {low_word(file.device), high_word(file.device), low_word(file.inode),
             high_word(file.inode)}};
}

Sameness console_is(const Console &console, const char *name) {
    if (!console.is_file) {
        return Sameness::different;
    }
    const std::uint32_t(&words)[kConsoleIdentityWords] = console.identity;
    return compare_with_name({joined(words[0], words[1]), joined(words[2], words[3])}, name);
}

bool close_file(InputFile file) {
    return file.handle != kNoHandle && ::close(file.handle) == 0;
}

bool close_file(OutputFile file) {
    return file.handle != kNoHandle && ::close(file.handle) == 0;
}

// A console that cannot be written leaves nobody to tell, so its failures are not reported.
void write_console_line(const char *text) {
    std::size_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    static_cast<void>(write_bytes({kStandardOutput}, bytes, length));
    static_cast<void>(write_bytes({kStandardOutput}, kLineEnd, sizeof kLineEnd));
}

} // namespace bitloom::platform
