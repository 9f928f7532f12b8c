// The platform layer for DOS: a flat .COM program in the tiny model, built freestanding, with
// no runtime library (its start-up code is dos_startup.S, its memset and memcpy
// dos_runtime.cpp). The DOS calls themselves are in dos_calls.hpp, one function each, and what
// DOS shows of a file in dos_identity.cpp; here is what the program asks of DOS: which names
// it refuses, how much room it counts, and the platform functions themselves, several of
// which make more than one call.
#include "platform.hpp"

#include "bytes.hpp"
#include "dos_calls.hpp"
#include "dos_identity.hpp"

#include <cstddef>
#include <cstdint>

// The command tail in the program segment prefix: a length byte, then the text, ended by CR.
extern "C" unsigned char bitloom_command_tail[];

namespace bitloom::platform {

namespace {

// cmake/dos.ld puts the floor of the stack, where the block buffer lives, this far and more
// above .bss: the size reaches the linker as an absolute symbol, from here, so that it is
// written down once. The function only carries the symbol; its section is discarded at link
// time, so it takes no byte of the program.
[[gnu::used, gnu::section(".link_time_only")]] void export_block_size() {
    asm(".globl bitloom_block_size\n\t"
        ".set bitloom_block_size, %c0"
        :
        : "i"(kBlockSize));
}

constexpr std::uint16_t kDirectory = 0x0010;
// A folder, or a file that is read-only, hidden or system: DOS itself refuses to create over
// any of these, but some of its file systems (DOSBox's) let the create through.
constexpr std::uint16_t kNotToCreateOver = 0x0017;
constexpr char kConsoleLineEnd[] = "\r\n";

bool is_separator(unsigned char character) {
    return character == ' ' || character == '\t';
}

// A path that is not there has none.
bool has_attribute(const char *path, std::uint16_t wanted) {
    const int attributes = dos_attributes(path);
    return attributes >= 0 && (attributes & wanted) != 0;
}

bool is_directory(const char *path) {
    return has_attribute(path, kDirectory);
}

// DOS takes a name with `?` or `*` as a pattern: some of its file systems open the first
// match, and the canonical name keeps the wildcard, so no own-file check could see through it.
bool has_wildcard(const char *path) {
    for (const char *at = path; *at != '\0'; ++at) {
        if (*at == '?' || *at == '*') {
            return true;
        }
    }
    return false;
}

// Whether the current directory of the current drive is its root, whose name DOS gives as an
// empty one; a failure counts as another directory.
bool in_root_directory() {
    char name[kDirectoryNameSize];
    return dos_current_directory(name) >= 0 && name[0] == '\0';
}

// FAT32 has at least this many clusters, FAT12 and FAT16 fewer.
constexpr std::uint32_t kFewestFat32Clusters = 65525;

// The free space of the current drive: as FAT32-aware DOS counts it, where it does, since
// AH=36h gives a drive of more clusters than 16 bits count as one of fewer, larger ones.
FreeSpace free_space() {
    const FreeSpace extended = dos_extended_free_space(dos_current_drive());
    return extended.cluster_bytes != 0 ? extended : dos_free_space();
}

std::uint32_t clusters_of(std::uint32_t length, std::uint32_t cluster_bytes) {
    return (length + cluster_bytes - 1) / cluster_bytes;
}

// The clusters a file of at most `length` bytes takes as the run writes it. DOSBox 0.74's FAT
// driver takes the next cluster as soon as a write ends on a cluster's end, needed or not, so
// a file is counted one byte longer than it is: a cluster more only where its end meets a
// cluster's, which is what the driver takes then.
std::uint32_t clusters_written(std::uint32_t length, std::uint32_t cluster_bytes) {
    return length == 0 ? 0 : clusters_of(length + 1, cluster_bytes);
}

// The clusters a file about to be written takes: its bytes, and for a file not there yet one
// more, for the directory that may have to grow to hold its entry: any but the root directory
// of a FAT12 or FAT16 disk, floppies among them, which has a size of its own, fixed; on FAT32,
// told by its count of clusters, the root is a chain of clusters like any other directory.
std::uint32_t clusters_needed(PlannedFile file, const FreeSpace &space) {
    std::uint32_t length = 0;
    const bool root_can_grow = space.total_clusters >= kFewestFat32Clusters;
    const bool needs_entry =
        listed_file(file.name, length) < 0 && (root_can_grow || !in_root_directory());
    return clusters_written(static_cast<std::uint32_t>(file.length), space.cluster_bytes) +
           (needs_entry ? 1 : 0);
}

// Whether AH=36h's answer can be that of a FAT drive: a cluster of a power of two sectors, and
// no more clusters free than the drive has. DOSBox gives its host folders a made-up geometry of
// 127 sectors a cluster, and `MOUNT -freesize 4096` wraps the free count to 0 there; where the
// answer is none that a FAT drive gives, it tells nothing of the room, and the writes do.
bool is_fat_answer(const FreeSpace &space) {
    return (space.cluster_sectors & (space.cluster_sectors - 1)) == 0 &&
           space.clusters <= space.total_clusters;
}

// The clusters that creating over the file `name` frees. Only a DOS kernel's own FAT code is
// known to free them: DOSBox's FAT driver keeps the clusters of a file it truncates, lost, and
// a network drive's are the server's. So they are counted only for a file whose System File
// Table entry shows it on a local drive, opened for a moment to find out, and never for one
// that the create would not go over.
std::uint32_t clusters_freed(const char *name, std::uint32_t cluster_bytes) {
    std::uint32_t length = 0;
    const int attributes = listed_file(name, length);
    if (attributes < 0 || (attributes & kNotToCreateOver) != 0) {
        return 0;
    }
    const int handle = dos_open(name);
    if (handle < 0) {
        return 0;
    }
    FileKey key{};
    const bool local = place_key_of(handle, key);
    dos_close(handle);
    return local ? clusters_of(length, cluster_bytes) : 0;
}

// The file the run last created, while it is open, and the bytes DOS took for it. DOSBox, on
// a host folder whose disk fills, takes every write whole and drops the host's error when the
// file is closed, so a file's length is checked after its close against what was written. The
// run creates a file only once the one before is closed, and a create while one is open is
// refused; no file is open while `handle` is 0, standard input's, which is never a created
// one.
struct WrittenFile {
    int handle;
    const char *name;
    std::uint32_t length;
};
WrittenFile written;

// Whether the directory shows the file `name` `length` bytes long, as DOS stores it at a close.
bool has_length(const char *name, std::uint32_t length) {
    std::uint32_t listed = 0;
    return listed_file(name, listed) >= 0 && listed == length;
}

// Handle 1, so that the console can be redirected; through write_bytes, which writes no empty
// text, since that would truncate a redirected console's file.
void write_console_bytes(const char *text, std::size_t size) {
    write_bytes({kStandardOutputHandle}, reinterpret_cast<const unsigned char *>(text), size);
}

// The second handle of the console's file that the run reads it through, and the position
// standard output is put back at when that handle is closed, the two sharing one.
struct ConsoleReader {
    int handle;
    FileOffset position;
};
ConsoleReader console_reader{kNoHandle, 0};

} // namespace

bool prepare_process() {
    return true;
}

// The argument is the first run of characters in the command tail that are neither space nor
// tab; it is ended in place, in the prefix's own buffer.
const PathChar *first_argument(int /*argc*/, char * /*argv*/[]) {
    unsigned char *tail = bitloom_command_tail;
    const std::size_t length = tail[0];
    std::size_t start = 1;
    while (start <= length && is_separator(tail[start])) {
        ++start;
    }
    std::size_t end = start;
    while (end <= length && tail[end] != '\r' && !is_separator(tail[end])) {
        ++end;
    }
    if (end == start) {
        return nullptr;
    }
    tail[end] = '\0';
    return reinterpret_cast<const char *>(tail + start);
}

// A name with a wildcard is refused first. MS-DOS refuses a directory itself; the attribute
// test makes sure of it on every DOS. A device opens like a file, and only the open handle
// tells it is none.
InputFile open_for_reading(const char *name) {
    if (has_wildcard(name) || is_directory(name)) {
        return {kNoHandle};
    }
    const int handle = dos_open(name);
    if (handle < 0) {
        return {kNoHandle};
    }
    if (!is_file_handle(handle)) {
        dos_close(handle);
        return {kNoHandle};
    }
    return {handle};
}

// Over a directory some DOS file systems add a file entry beside it, which corrupts the
// directory, and over a read-only, hidden or system file they create as over any other; the
// attribute test keeps such a create from being made at all, on every DOS.
OutputFile create_for_writing(const char *name) {
    if (written.handle != 0 || has_attribute(name, kNotToCreateOver)) {
        return {kNoHandle};
    }
    const int handle = dos_create(name);
    if (handle < 0) {
        return {kNoHandle};
    }
    written = {handle, name, 0};
    return {handle};
}

// Nothing is held on DOS, so nothing is emptied through a hold, and a file is read back by
// its name: one program runs at a time, and no other swaps a name under this one.
OutputFile empty_for_writing(InputFile /*held*/) {
    return {kNoHandle};
}

bool close_keeping_for_reading(OutputFile file, InputFile &kept) {
    kept = {kNoHandle};
    return close_file(file);
}

std::size_t read_at(InputFile file, FileOffset offset, unsigned char *bytes, std::size_t size) {
    if (offset < 0 || dos_seek(file.handle, SeekOrigin::start, offset) != offset) {
        return 0;
    }
    const int count = dos_read(file.handle, bytes, size);
    return count < 0 ? 0 : static_cast<std::size_t>(count);
}

// A write of zero bytes would truncate the file at the position, so none is made; a short
// count with carry clear is a full disk.
std::size_t write_bytes(OutputFile file, const unsigned char *bytes, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const int written_now = dos_write(file.handle, bytes, size);
    const std::size_t count = written_now < 0 ? 0 : static_cast<std::size_t>(written_now);
    if (file.handle == written.handle) {
        written.length += static_cast<std::uint32_t>(count);
    }
    return count;
}

// Only files are ever opened for reading, so every open one has a length.
FileOffset file_length(InputFile file) {
    const FileOffset end = dos_seek(file.handle, SeekOrigin::end, 0);
    return end < 0 ? -1 : end;
}

FileVersion version_of(InputFile /*file*/) {
    return {};
}

bool unchanged_since(InputFile /*file*/, const FileVersion & /*before*/) {
    return true;
}

// DOS runs one program at a time: no second run can be under way in the folder.
bool hold_own_files(const char * /*listing*/, const char * /*scratch*/, HeldFiles &held) {
    held = {{kNoHandle}, {kNoHandle}, false};
    return true;
}

void remove_created_listing(const char * /*listing*/, const HeldFiles & /*held*/) {}

// Every file is counted in whole clusters. A write into a file that got no cluster, on a disk
// with none free, is reported as done by DOSBox's FAT driver, which writes its bytes over the
// directory instead, so the room is counted before either file is written, and never more of
// it than there is. An answer that is none of a FAT drive's counts nothing: the writes, and
// each file's length read back after its close, tell there.
bool has_room_for(PlannedFile first, PlannedFile second) {
    const FreeSpace space = free_space();
    if (space.cluster_bytes == 0) {
        return false;
    }
    if (!is_fat_answer(space)) {
        return true;
    }
    const std::uint32_t needed = clusters_needed(first, space) + clusters_needed(second, space);
    const std::uint32_t freed = clusters_freed(first.name, space.cluster_bytes) +
                                clusters_freed(second.name, space.cluster_bytes);
    return needed <= space.clusters + freed;
}

// Whether standard output is a file, and one on a network drive, from one device information
// word.
Console console_at_start() {
    const int information = dos_device_information(kStandardOutputHandle);
    const bool is_file = is_file_information(information);
    return {is_file, {is_file && is_remote_information(information)}};
}

// The console's file is read through a second handle, if DOS opened it for reading too (the
// shell's `>` does, by creating it); its position is kept, to be put back at its close.
InputFile open_console_for_reading() {
    const FileOffset position = dos_seek(kStandardOutputHandle, SeekOrigin::current, 0);
    const int duplicate = position < 0 ? kNoHandle : dos_duplicate(kStandardOutputHandle);
    console_reader = {duplicate < 0 ? kNoHandle : duplicate, position};
    return {console_reader.handle};
}

// The console's second handle puts standard output back where it was, so that what the run
// writes next follows what it wrote before.
bool close_file(InputFile file) {
    if (file.handle == console_reader.handle) {
        dos_seek(file.handle, SeekOrigin::start, console_reader.position);
        console_reader.handle = kNoHandle;
    }
    return dos_close(file.handle) >= 0;
}

// A file whose length, read back, is not what was written was not stored whole.
bool close_file(OutputFile file) {
    const bool closed = dos_close(file.handle) >= 0;
    if (file.handle != written.handle) {
        return closed;
    }
    written.handle = 0;
    return closed && has_length(written.name, written.length);
}

// Handle 1, so that the console can be redirected.
void write_console_line(const char *text) {
    write_console_bytes(text, text_length(text));
    write_console_bytes(kConsoleLineEnd, sizeof kConsoleLineEnd - 1);
}

} // namespace bitloom::platform
