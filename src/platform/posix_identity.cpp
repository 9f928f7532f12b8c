// The identities of files on Linux and other POSIX systems: a file's identity is its device
// and inode, asked of the open descriptor, with its version (its length and modification time)
// and bytes where a second mount of a folder shows one file on two devices. The version alone
// tells whether an open file has been written to since it was last looked at.
#include "posix_identity.hpp"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace bitloom::platform {

namespace {

FileVersion version_from(const struct stat &info) {
    return {true, info.st_mtim.tv_sec, info.st_mtim.tv_nsec, info.st_size};
}

bool same_version(const FileVersion &first, const FileVersion &second) {
    return first.known && second.known && first.modified_seconds == second.modified_seconds &&
           first.modified_nanoseconds == second.modified_nanoseconds &&
           first.length == second.length;
}

// A file as stat shows it: its device and inode, which name it on one file system, and its
// version, which tells two files apart where those cannot.
struct Identity {
    dev_t device;
    ino_t inode;
    FileVersion version;
    bool regular;
};

Identity identity_of(const struct stat &info) {
    return {info.st_dev, info.st_ino, version_from(info), S_ISREG(info.st_mode)};
}

// How many bytes two files are compared by at a time.
constexpr std::size_t kCompareChunk = 4096;

// Whether two open files of `length` bytes hold the same bytes: unknown when either cannot be
// read whole, as one opened for writing only cannot.
Sameness same_bytes(InputFile first, InputFile second, FileOffset length) {
    unsigned char first_bytes[kCompareChunk];
    unsigned char second_bytes[kCompareChunk];
    for (FileOffset at = 0; at < length;) {
        const FileOffset left = length - at;
        const std::size_t count = left < static_cast<FileOffset>(kCompareChunk)
                                      ? static_cast<std::size_t>(left)
                                      : kCompareChunk;
        if (read_at(first, at, first_bytes, count) != count ||
            read_at(second, at, second_bytes, count) != count) {
            return Sameness::unknown;
        }
        if (std::memcmp(first_bytes, second_bytes, count) != 0) {
            return Sameness::different;
        }
        at += static_cast<FileOffset>(count);
    }
    return Sameness::same;
}

// Whether the open files `first` and `second`, of identities `known` and `found`, are one.
// One device and inode is one file, and another inode on that device another file. A second
// mount of a folder (bindfs, overlayfs, NFS or SMB of a local folder) shows a file on another
// device, with its own inode number or the same one, so across devices only a version (a
// length or a time) that differs tells two files apart; failing that, their bytes do, and files
// that agree in every byte, or cannot be read to tell, are taken as one. A descriptor of -1 is
// one that cannot be read.
Sameness compare(const Identity &known, int first, const Identity &found, int second) {
    if (known.device == found.device) {
        return known.inode == found.inode ? Sameness::same : Sameness::different;
    }
    if (!same_version(known.version, found.version)) {
        return Sameness::different;
    }
    if (first < 0 || second < 0 || !known.regular || !found.regular) {
        return Sameness::unknown;
    }
    return same_bytes({first}, {second}, known.version.length);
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
    const InputFile other = open_for_reading(name);
    const Sameness sameness = compare(known, descriptor, found, other.handle);
    if (is_open(other)) {
        close_file(other);
    }
    return sameness;
}

} // namespace

Sameness compare_open(int first, int second) {
    struct stat first_info {};
    struct stat second_info {};
    if (fstat(first, &first_info) != 0 || fstat(second, &second_info) != 0) {
        return Sameness::unknown;
    }
    return compare(identity_of(first_info), first, identity_of(second_info), second);
}

FileVersion version_of(InputFile file) {
    struct stat info {};
    return fstat(file.handle, &info) == 0 ? version_from(info) : FileVersion{false, 0, 0, 0};
}

bool unchanged_since(InputFile file, const FileVersion &before) {
    return same_version(before, version_of(file));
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
    const InputFile file = S_ISREG(info.st_mode) ? open_for_reading(first) : InputFile{kNoHandle};
    const Sameness sameness = compare_with_name(identity_of(info), file.handle, second);
    if (is_open(file)) {
        close_file(file);
    }
    return sameness;
}

// Only a regular file can be one of the program's files: they are never created as
// anything else. Standard output stays the same open file for the whole run, so it is asked
// again for its identity when it is compared, with the length and time it has by then.
Console console_at_start() {
    struct stat info {};
    return {fstat(STDOUT_FILENO, &info) == 0 && S_ISREG(info.st_mode), {}};
}

// Standard output is open for writing, often only for writing, so its bytes are not read:
// on another device, a file of its length and time is taken for it.
Sameness console_is(const Console &console, const char *name) {
    struct stat info {};
    if (!console.is_file) {
        return Sameness::different;
    }
    if (fstat(STDOUT_FILENO, &info) != 0) {
        return Sameness::unknown;
    }
    return compare_with_name(identity_of(info), -1, name);
}

} // namespace bitloom::platform
