// The same-file and console heuristics of the DOS layer, as dos_identity.hpp declares them:
// the stamps of directory entries and open files, the place of a directory entry in the System
// File Table, and the comparison of two files byte by byte.
#include "dos_identity.hpp"

#include "bytes.hpp"
#include "dos_calls.hpp"

namespace bitloom::platform {

namespace {

// In a device information word: a character device rather than a file, and a file on a
// drive that DOS reaches through a network redirector. The low bits of a file's are its drive.
constexpr std::uint16_t kCharacterDevice = 0x0080;
constexpr std::uint16_t kRemoteFile = 0x8000;
constexpr std::uint16_t kDriveBits = 0x003F;
// The handle table's mark for a handle that is not open.
constexpr unsigned char kUnusedHandle = 0xFF;
// Where a System File Table entry keeps its file's device information and the place of its
// directory entry: a sector and an entry within it. DOS 4 widened the sector to 32 bits, at
// the offset where DOS 3 keeps another word.
constexpr std::size_t kTableDeviceInformation = 0x05;
constexpr std::size_t kTableDirectorySector = 0x1B;
constexpr std::size_t kTableDirectorySectorDos3 = 0x1D;
constexpr std::size_t kTableDirectoryEntry = 0x1F;
constexpr std::size_t kTableBytesUsed = 0x20;
constexpr unsigned kWideSectorMajorVersion = 4;
// Two files are compared through two buffers of this size on the stack.
constexpr std::size_t kCompareChunk = 128;

// What the program wrote to its console: the banner is all there is when the console's file
// is told, and it fits. Once more has been written than fits, nothing is compared.
constexpr std::size_t kConsoleNoteSize = 64;
unsigned char console_note[kConsoleNoteSize];
std::size_t console_noted;

// The program's own disk transfer area. DOS's default one lies over the command tail in the
// program segment prefix, where the argument still is.
FoundFile transfer_area;

// A byte of another segment, read through an ES override; ES is put back after.
unsigned char far_byte(FarAddress address) {
    unsigned char byte = 0;
    asm volatile("pushw %%es\n\t"
                 "movw %[segment], %%es\n\t"
                 "movb %%es:(%%bx), %[byte]\n\t"
                 "popw %%es"
                 : [byte] "=q"(byte)
                 : [segment] "r"(address.segment), "b"(address.offset)
                 : "memory");
    return byte;
}

void copy_far(FarAddress source, unsigned char *target, std::uint16_t size) {
    for (std::uint16_t at = 0; at < size; ++at) {
        target[at] = far_byte({source.segment, static_cast<std::uint16_t>(source.offset + at)});
    }
}

bool bytes_equal(const unsigned char *first, const unsigned char *second, std::size_t size) {
    for (std::size_t at = 0; at < size; ++at) {
        if (first[at] != second[at]) {
            return false;
        }
    }
    return true;
}

// Whether the open file holds, from `offset`, the bytes the program wrote to its console.
bool holds_console_bytes(int handle, std::uint32_t offset) {
    unsigned char found[kConsoleNoteSize] = {};
    return console_noted <= kConsoleNoteSize &&
           dos_seek(handle, SeekOrigin::start, static_cast<FileOffset>(offset)) ==
               static_cast<FileOffset>(offset) &&
           dos_read(handle, found, console_noted) == console_noted &&
           bytes_equal(found, console_note, console_noted);
}

} // namespace

bool is_file_handle(int handle) {
    std::uint16_t information = 0;
    return dos_device_information(handle, information) && (information & kCharacterDevice) == 0;
}

bool is_remote_file(int handle) {
    std::uint16_t information = kRemoteFile;
    dos_device_information(handle, information);
    return (information & kRemoteFile) != 0;
}

bool stamp_of(const char *name, Stamp &stamp) {
    dos_set_transfer_area(transfer_area);
    if (!dos_find_first(name)) {
        return false;
    }
    stamp.length = dword_of(transfer_area.length_high, transfer_area.length_low);
    stamp.written = dword_of(transfer_area.date, transfer_area.time);
    return true;
}

bool stamp_of(int handle, Stamp &stamp) {
    const FileOffset position = dos_seek(handle, SeekOrigin::current, 0);
    const FileOffset length = dos_seek(handle, SeekOrigin::end, 0);
    if (position < 0 || length < 0 || dos_seek(handle, SeekOrigin::start, position) != position) {
        return false;
    }
    stamp.length = static_cast<std::uint32_t>(length);
    return dos_file_time(handle, stamp.written);
}

// A sector of 0, never a directory's on a FAT disk, says the file is on a network drive too.
// Where DOS does not know AX=1220h, the address stays at a byte of the program's own that
// marks the handle as not open.
bool entry_place_of(int handle, EntryPlace &place) {
    static const unsigned char unknown_handle = kUnusedHandle;
    FarAddress handle_entry{};
    if (!dos_handle_table_entry(handle, &unknown_handle, handle_entry)) {
        return false;
    }
    unsigned char index = kUnusedHandle;
    copy_far(handle_entry, &index, 1);
    FarAddress table_entry{};
    if (index == kUnusedHandle || !dos_file_table_entry(index, table_entry)) {
        return false;
    }
    unsigned char entry[kTableBytesUsed];
    copy_far(table_entry, entry, sizeof entry);
    const std::uint16_t information = word_at(entry + kTableDeviceInformation);
    const std::uint32_t sector = dos_major_version() >= kWideSectorMajorVersion
                                     ? dword_at(entry + kTableDirectorySector)
                                     : word_at(entry + kTableDirectorySectorDos3);
    if ((information & (kRemoteFile | kCharacterDevice)) != 0 || sector == 0) {
        return false;
    }
    place = {static_cast<std::uint8_t>(information & kDriveBits), sector,
             entry[kTableDirectoryEntry]};
    return true;
}

bool texts_equal(const char *first, const char *second) {
    std::size_t index = 0;
    while (first[index] != '\0' && first[index] == second[index]) {
        ++index;
    }
    return first[index] == second[index];
}

Sameness same_bytes(InputFile first, InputFile second, std::uint32_t length) {
    if (dos_seek(first.handle, SeekOrigin::start, 0) != 0 ||
        dos_seek(second.handle, SeekOrigin::start, 0) != 0) {
        return Sameness::unknown;
    }
    unsigned char first_bytes[kCompareChunk] = {};
    unsigned char second_bytes[kCompareChunk] = {};
    for (std::uint32_t left = length; left > 0;) {
        const std::size_t count = left < kCompareChunk ? left : kCompareChunk;
        if (dos_read(first.handle, first_bytes, count) != count ||
            dos_read(second.handle, second_bytes, count) != count) {
            return Sameness::unknown;
        }
        if (!bytes_equal(first_bytes, second_bytes, count)) {
            return Sameness::different;
        }
        left -= static_cast<std::uint32_t>(count);
    }
    return Sameness::same;
}

// The file is opened for a moment to find out.
Sameness console_has_entry_of(const ConsoleIdentity &console, const char *name) {
    const int handle = dos_open(name);
    if (handle == kNoHandle) {
        return Sameness::unknown;
    }
    EntryPlace place{};
    const bool placed = entry_place_of(handle, place);
    dos_close(handle);
    if (!placed) {
        return Sameness::unknown;
    }
    const EntryPlace &known = console.place;
    return place.drive == known.drive && place.sector == known.sector && place.entry == known.entry
               ? Sameness::same
               : Sameness::different;
}

void note_console_bytes(const unsigned char *bytes, std::size_t size) {
    if (console_noted + size <= kConsoleNoteSize) {
        for (std::size_t at = 0; at < size; ++at) {
            console_note[console_noted + at] = bytes[at];
        }
    }
    console_noted += size;
}

// By now the banner has been written to the console, and a DOS kernel shows a file's new length
// in its directory entry only at a close or a commit; DOSBox, on a host folder, only once the
// host file has what DOSBox buffered of small writes, which a seek makes it pass on. So the
// console's file is committed and sought through first (stamp_of), and the file `name` is
// opened: DOSBox's folder mounts each keep a list of their folder's names, and one that the
// shell's redirection created through a second drive letter is missing from this one's list,
// though it opens. On a local drive the open file then shows its length as it is now, banner
// and all: a file of another length is another one, such as a SPRITE.TXT that a failed run left
// empty, and so is one of that length that does not hold the banner where the console's file
// has it, such as a listing as long as a log that the console is appended to. On a network
// drive the server keeps the entry, which may still show the file as it was at the start;
// there, and when the commit fails, a file that agrees with either the start or now in length
// and time may be the console's.
Sameness console_stamp_against(const ConsoleIdentity &console, const char *name) {
    const Stamp &known = console.stamp;
    const bool committed = dos_commit(kStandardOutputHandle);
    Stamp now{};
    const bool stamped = stamp_of(kStandardOutputHandle, now);
    Stamp found{};
    const bool listed = stamp_of(name, found);
    const int handle = dos_open(name);
    if (handle == kNoHandle) {
        return listed ? Sameness::unknown : Sameness::different;
    }
    Sameness sameness = Sameness::unknown;
    if (stamped && stamp_of(handle, found)) {
        const bool length_agrees = found.length == known.length || found.length == now.length;
        const bool time_agrees = found.written == known.written || found.written == now.written;
        if (committed && !console.remote) {
            sameness = found.length == now.length && holds_console_bytes(handle, known.length)
                           ? Sameness::unknown
                           : Sameness::different;
        } else if (!length_agrees || !time_agrees) {
            sameness = Sameness::different;
        }
    }
    dos_close(handle);
    return sameness;
}

} // namespace bitloom::platform
