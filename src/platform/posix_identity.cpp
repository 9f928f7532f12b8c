// What Linux and other POSIX systems show of a file, as statx or stat give it: its device and
// inode as its key, its type and length, and its modification time and length as its version,
// which tells whether an open file has been written to since it was last looked at. Where
// /proc is mounted, it also names the file a descriptor was opened by, and opens a write-only
// descriptor's file again for reading.
#include "platform.hpp"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

#if defined(STATX_BASIC_STATS)
struct stat status_from(const struct statx &extended) {
    struct stat info {};
    info.st_dev = makedev(extended.stx_dev_major, extended.stx_dev_minor);
    info.st_ino = extended.stx_ino;
    info.st_mode = extended.stx_mode;
    info.st_size = static_cast<off_t>(extended.stx_size);
    info.st_mtim.tv_sec = extended.stx_mtime.tv_sec;
    info.st_mtim.tv_nsec = extended.stx_mtime.tv_nsec;
    return info;
}
#endif

// A file's status, links followed, asked of the file system itself rather than of what the
// kernel keeps of it (AT_STATX_FORCE_SYNC) where the system has statx: a second view of a
// folder (bindfs, NFS) may otherwise show a file's length and time as they were a while ago.
// Where statx fails (an older kernel, a filter that forbids it), stat answers. A `name` of
// nullptr asks of the open `descriptor` itself.
bool status_of(int descriptor, const char *name, struct stat &info) {
#if defined(STATX_BASIC_STATS)
    struct statx extended {};
    const int flags = AT_STATX_FORCE_SYNC | (name == nullptr ? AT_EMPTY_PATH : 0);
    if (statx(name == nullptr ? descriptor : AT_FDCWD, name == nullptr ? "" : name, flags,
              STATX_BASIC_STATS, &extended) == 0) {
        info = status_from(extended);
        return true;
    }
#endif
    return (name == nullptr ? fstat(descriptor, &info) : stat(name, &info)) == 0;
}

FileFacts facts_from(const struct stat &info) {
    return {
        Presence::present,
        S_ISREG(info.st_mode),
        true,
        true,
        {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino), 0, 0},
        static_cast<FileOffset>(info.st_size)};
}

constexpr FileFacts kUnknownFacts{Presence::unknown, false, false, false, {0, 0, 0, 0}, -1};
constexpr FileFacts kAbsentFacts{Presence::absent, false, false, false, {0, 0, 0, 0}, -1};

FileFacts facts_of_descriptor(int descriptor) {
    struct stat info {};
    return status_of(descriptor, nullptr, info) ? facts_from(info) : kUnknownFacts;
}

// /proc's name for an open descriptor, which opens the file of the descriptor itself, whatever
// has become of the name it was opened by.
// Room for the prefix, any descriptor's digits and the terminating zero.
constexpr std::size_t kDescriptorPathSize =
    sizeof "/proc/self/fd/" + std::numeric_limits<int>::digits10 + 1;
struct DescriptorPath {
    char text[kDescriptorPathSize];
};
DescriptorPath path_of_descriptor(int descriptor) {
    DescriptorPath path{};
    static_cast<void>(std::snprintf(path.text, sizeof path.text, "/proc/self/fd/%d", descriptor));
    return path;
}

const PathChar *name_of_descriptor(int descriptor, NameBuffer &buffer) {
    const ssize_t length = readlink(path_of_descriptor(descriptor).text, buffer, kNameSize);
    if (length <= 0 || static_cast<std::size_t>(length) >= kNameSize) {
        return nullptr;
    }
    buffer[length] = '\0';
    return &buffer[0];
}

} // namespace

static_assert(kNameSize >= PATH_MAX, "realpath writes up to PATH_MAX bytes");

FileFacts facts_of(InputFile file) {
    return facts_of_descriptor(file.handle);
}

// A name that does not exist, or leads through something that is no directory, is no file,
// unless it is a link that leads nowhere yet.
FileFacts facts_of_name(const char *name) {
    struct stat info {};
    if (status_of(AT_FDCWD, name, info)) {
        return facts_from(info);
    }
    struct stat link {};
    const bool missing = errno == ENOENT || errno == ENOTDIR;
    return missing && lstat(name, &link) != 0 ? kAbsentFacts : kUnknownFacts;
}

// From /proc, which names the open file itself; where /proc is not mounted, by the path's
// links followed once more, which serves for the name alone.
const PathChar *opened_name(InputFile file, const PathChar *path, NameBuffer &buffer) {
    const PathChar *name = name_of_descriptor(file.handle, buffer);
    return name != nullptr ? name : realpath(path, buffer);
}

FileVersion version_of(InputFile file) {
    struct stat info {};
    return status_of(file.handle, nullptr, info) ? version_from(info) : FileVersion{false, 0, 0, 0};
}

bool unchanged_since(InputFile file, const FileVersion &before) {
    return same_version(before, version_of(file));
}

// Only a regular file can be one of the program's files: they are never created as
// anything else. Standard output stays the same open file for the whole run, so it is asked
// again for its facts when it is compared, with the length it has by then.
Console console_at_start() {
    struct stat info {};
    return {fstat(STDOUT_FILENO, &info) == 0 && S_ISREG(info.st_mode), {}};
}

FileFacts console_facts(const Console & /*console*/) {
    return facts_of_descriptor(STDOUT_FILENO);
}

// Standard output is often open for writing only; /proc opens its file again for reading.
InputFile open_console_for_reading() {
    return open_for_reading(path_of_descriptor(STDOUT_FILENO).text);
}

const PathChar *console_name(NameBuffer &buffer) {
    return name_of_descriptor(STDOUT_FILENO, buffer);
}

} // namespace bitloom::platform
