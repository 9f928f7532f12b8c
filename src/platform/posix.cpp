// The platform layer for Linux and other POSIX systems, straight over the system calls: a
// file is its descriptor, nothing is buffered, so a write the system refuses shows in the
// call that made it (and one it fails to store later, at the close), and a file's identity is
// its device and inode, asked of the open descriptor, with its length, time and bytes where a
// second mount of a folder shows one file on two devices.
#include "platform.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>

#include <fcntl.h>
#include <sys/file.h>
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

// A file as stat shows it: its device and inode, which name it on one file system, and its
// length and modification time, which tell two files apart where those cannot.
struct Identity {
    dev_t device;
    ino_t inode;
    off_t length;
    struct timespec modified;
    bool regular;
};

Identity identity_of(const struct stat &info) {
    return {info.st_dev, info.st_ino, info.st_size, info.st_mtim, S_ISREG(info.st_mode)};
}

// How many bytes two files are compared by at a time.
constexpr std::size_t kCompareChunk = 4096;

// The bytes from `offset` to `offset + size`, read on until the end or a failure: how many.
struct Span {
    off_t offset;
    std::size_t size;
};
std::size_t read_span(InputFile file, unsigned char *bytes, Span span) {
    std::size_t done = 0;
    while (done < span.size) {
        const ssize_t count = ::pread(file.handle, bytes + done, span.size - done,
                                      span.offset + static_cast<off_t>(done));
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

// Whether two open files of `length` bytes hold the same bytes: unknown when either cannot be
// read whole, as one opened for writing only cannot.
Sameness same_bytes(InputFile first, InputFile second, off_t length) {
    unsigned char first_bytes[kCompareChunk];
    unsigned char second_bytes[kCompareChunk];
    for (off_t at = 0; at < length;) {
        const off_t left = length - at;
        const std::size_t count = left < static_cast<off_t>(kCompareChunk)
                                      ? static_cast<std::size_t>(left)
                                      : kCompareChunk;
        if (read_span(first, first_bytes, {at, count}) != count ||
            read_span(second, second_bytes, {at, count}) != count) {
            return Sameness::unknown;
        }
        if (std::memcmp(first_bytes, second_bytes, count) != 0) {
            return Sameness::different;
        }
        at += static_cast<off_t>(count);
    }
    return Sameness::same;
}

// Whether the open files `first` and `second`, of identities `known` and `found`, are one.
// One device and inode is one file, and another inode on that device another file. A second
// mount of a folder (bindfs, overlayfs, NFS or SMB of a local folder) shows a file on another
// device, with its own inode number or the same one, so across devices only a length or a
// time that differs tells two files apart; failing that, their bytes do, and files that agree
// in every byte, or cannot be read to tell, are taken as one. A descriptor of -1 is one that
// cannot be read.
Sameness compare(const Identity &known, int first, const Identity &found, int second) {
    if (known.device == found.device) {
        return known.inode == found.inode ? Sameness::same : Sameness::different;
    }
    if (known.length != found.length || known.modified.tv_sec != found.modified.tv_sec ||
        known.modified.tv_nsec != found.modified.tv_nsec) {
        return Sameness::different;
    }
    if (first < 0 || second < 0 || !known.regular || !found.regular) {
        return Sameness::unknown;
    }
    return same_bytes({first}, {second}, known.length);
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

// Whether the file `name` leads to, links followed, is the one of identity `known`, open as
// `descriptor` (-1: not readable). It is opened for reading only where only its bytes can
// tell.
Sameness compare_with_name(const Identity &known, int descriptor, const char *name) {
    struct stat info {};
    if (stat(name, &info) != 0) {
        return sameness_of_missing(name, errno);
    }
    const Identity found = identity_of(info);
    if (known.device == found.device || descriptor < 0 || !found.regular) {
        return compare(known, descriptor, found, -1);
    }
    const int other = open_regular(name, O_RDONLY);
    const Sameness sameness = compare(known, descriptor, found, other);
    if (other >= 0) {
        ::close(other);
    }
    return sameness;
}

// Whether an open descriptor is one of the same file as the open descriptor `other`.
Sameness compare_open(int first, int second) {
    struct stat first_info {};
    struct stat second_info {};
    if (fstat(first, &first_info) != 0 || fstat(second, &second_info) != 0) {
        return Sameness::unknown;
    }
    return compare(identity_of(first_info), first, identity_of(second_info), second);
}

// The errors of an open that say this run cannot use the file at all, so that it needs no
// hold: it is not a file this run may write, or cannot be made. Any other (no descriptor free,
// no memory) leaves the run unable to tell.
bool is_unusable(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ENXIO:
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
    case ENOSPC:
    case EDQUOT:
    case ETXTBSY:
        return true;
    default:
        return false;
    }
}

// What became of one own file's hold.
enum class Hold { held, not_held, refused };

// Opens an own file for its hold, in the widest access the user has to it, never truncating:
// its descriptor, or -1 with errno telling why.
int open_for_hold(const char *name, int creation) {
    int descriptor = -1;
    for (const int access : {O_RDWR, O_RDONLY, O_WRONLY}) {
        descriptor = ::open(name, access | creation | kOpenFlags, kNewFileMode);
        if (descriptor >= 0 || (errno != EACCES && errno != EROFS && errno != EISDIR)) {
            break;
        }
    }
    return descriptor;
}

// Takes an exclusive lock on an own file, without waiting, on a descriptor that stays open
// until the process ends: the lock belongs to that open file, so the run's own opens and
// closes of the name leave it alone, as they would not a record lock. `descriptor` is the
// held file's, or -1.
Hold hold(const char *name, int creation, int &descriptor) {
    descriptor = open_for_hold(name, creation);
    if (descriptor < 0) {
        return is_unusable(errno) ? Hold::not_held : Hold::refused;
    }
    if (!is_regular(descriptor)) {
        ::close(descriptor);
        descriptor = -1;
        return Hold::not_held;
    }
    int locked = -1;
    do {
        locked = flock(descriptor, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    return locked == 0 ? Hold::held : Hold::refused;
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

// A seek, then read() rather than pread(): the end-to-end rows that interrupt or hold a run in
// its reads with strace catch the calls by that name. read() may return less than asked for
// before the end, or be interrupted; this reads on until the end or a failure.
std::size_t read_at(InputFile file, FileOffset offset, unsigned char *bytes, std::size_t size) {
    if (offset < 0 || lseek(file.handle, static_cast<off_t>(offset), SEEK_SET) != offset) {
        return 0;
    }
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

FileOffset file_length(InputFile file) {
    const off_t end = lseek(file.handle, 0, SEEK_END);
    return end < 0 ? -1 : static_cast<FileOffset>(end);
}

Sameness same_file(InputFile opened, const PathChar * /*path*/, const char *name) {
    struct stat info {};
    if (fstat(opened.handle, &info) != 0) {
        return Sameness::unknown;
    }
    return compare_with_name(identity_of(info), opened.handle, name);
}

Sameness same_own_files(const char *first, const char *second) {
    struct stat info {};
    if (stat(first, &info) != 0) {
        return sameness_of_missing(first, errno);
    }
    const int descriptor = S_ISREG(info.st_mode) ? open_regular(first, O_RDONLY) : -1;
    const Sameness sameness = compare_with_name(identity_of(info), descriptor, second);
    if (descriptor >= 0) {
        ::close(descriptor);
    }
    return sameness;
}

bool hold_own_files(const char *listing, const char *scratch) {
    int listing_descriptor = -1;
    int scratch_descriptor = -1;
    if (hold(listing, O_CREAT, listing_descriptor) == Hold::refused ||
        hold(scratch, 0, scratch_descriptor) == Hold::refused) {
        return false;
    }
    return listing_descriptor < 0 || scratch_descriptor < 0 ||
           compare_open(listing_descriptor, scratch_descriptor) == Sameness::different;
}

// A write that meets a full disk comes back short here.
bool has_room_for(PlannedFile /*first*/, PlannedFile /*second*/) {
    return true;
}

// Only a regular file can be one of the program's files: they are never created as
// anything else. Standard output stays the same open file for the whole run, so it is asked
// again for its identity when it is compared, with the length and time it has by then.
Console console_at_start() {
    struct stat info {};
    return {fstat(kStandardOutput, &info) == 0 && S_ISREG(info.st_mode), {}};
}

// Standard output is open for writing, often only for writing, so its bytes are not read:
// on another device, a file of its length and time is taken for it.
Sameness console_is(const Console &console, const char *name) {
    struct stat info {};
    if (!console.is_file) {
        return Sameness::different;
    }
    if (fstat(kStandardOutput, &info) != 0) {
        return Sameness::unknown;
    }
    return compare_with_name(identity_of(info), -1, name);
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
