// What Linux and other POSIX systems show of a file, as fstat and stat give it: its device and
// inode as its key, its type and length, and its modification time and length as its version,
// which tells whether an open file has been written to since it was last looked at. Where
// /proc is mounted, it also names the file a descriptor was opened by, and opens a write-only
// descriptor's file again for reading.
#include "platform.hpp"

#include <cerrno>
#include <cstdio>
#include <limits>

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
    return fstat(descriptor, &info) == 0 ? facts_from(info) : kUnknownFacts;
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

FileFacts facts_of(InputFile file) {
    return facts_of_descriptor(file.handle);
}

// A name that does not exist, or leads through something that is no directory, is no file,
// unless it is a link that leads nowhere yet.
FileFacts facts_of_name(const char *name) {
    struct stat info {};
    if (stat(name, &info) == 0) {
        return facts_from(info);
    }
    struct stat link {};
    const bool missing = errno == ENOENT || errno == ENOTDIR;
    return missing && lstat(name, &link) != 0 ? kAbsentFacts : kUnknownFacts;
}

const PathChar *opened_name(InputFile file, NameBuffer &buffer) {
    return name_of_descriptor(file.handle, buffer);
}

FileVersion version_of(InputFile file) {
    struct stat info {};
    return fstat(file.handle, &info) == 0 ? version_from(info) : FileVersion{false, 0, 0, 0};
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
