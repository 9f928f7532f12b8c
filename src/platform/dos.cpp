// The platform layer for DOS: a flat .COM program in the tiny model, built freestanding, with
// no runtime library (its start-up code is dos_startup.S, its memset and memcpy
// dos_runtime.cpp). First the raw calls, one function for each DOS function the program
// makes, which only load the registers and give back what DOS returned; DOS reports a failure
// in the carry flag, which comes back as a false, a count of 0, -1 or kNoHandle. Below them,
// what the program asks of DOS: which names it refuses, how it tells two files or the
// console's file apart, and the platform functions themselves, several of which make more
// than one call.
#include "platform.hpp"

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

// ---- The raw calls ----

struct Registers {
    std::uint16_t ax;
    std::uint16_t bx;
    std::uint16_t cx;
    std::uint16_t dx;
};

// A segment and an offset in it, outside the program's own segment.
struct FarAddress {
    std::uint16_t segment;
    std::uint16_t offset;
};

// The int 21h functions the program calls, as AX (AH the function, AL its variant where it
// has one), and last the two of int 2Fh.
constexpr std::uint16_t kOpenForReading = 0x3D00;
constexpr std::uint16_t kCreate = 0x3C00;
constexpr std::uint16_t kClose = 0x3E00;
constexpr std::uint16_t kRead = 0x3F00;
constexpr std::uint16_t kWrite = 0x4000;
constexpr std::uint16_t kGetAttributes = 0x4300;
constexpr std::uint16_t kGetDeviceInformation = 0x4400;
constexpr std::uint16_t kGetDateAndTime = 0x5700;
constexpr std::uint16_t kCanonicalName = 0x6000;
constexpr std::uint16_t kSetTransferArea = 0x1A00;
constexpr std::uint16_t kFindFirst = 0x4E00;
constexpr std::uint16_t kDosVersion = 0x3000;
constexpr std::uint16_t kFreeSpace = 0x3600;
constexpr std::uint16_t kCommit = 0x6800;
constexpr std::uint16_t kCurrentDirectory = 0x4700;
constexpr std::uint16_t kHandleTableEntry = 0x1220;
constexpr std::uint16_t kFileTableEntry = 0x1216;

// AH=42h with the origin in AL.
enum class SeekOrigin : std::uint16_t { start = 0x4200, current = 0x4201, end = 0x4202 };

constexpr std::size_t kSearchStateBytes = 21;
constexpr std::size_t kFoundNameBytes = 13;
// What AH=4Eh puts in the disk transfer area: DOS's own search state, then the directory
// entry's attributes, time, date, length and name. DOS writes every field; the ones the
// program never reads only hold the others in their places.
struct FoundFile {
    // cppcheck-suppress unusedStructMember
    unsigned char search_state[kSearchStateBytes];
    // cppcheck-suppress unusedStructMember
    unsigned char attributes;
    std::uint16_t time;
    std::uint16_t date;
    std::uint16_t length_low;
    std::uint16_t length_high;
    // cppcheck-suppress unusedStructMember
    char name[kFoundNameBytes];
};
// AH=4Eh fills this much of the area.
constexpr std::size_t kFoundFileBytes = 43;
static_assert(offsetof(FoundFile, name) + kFoundNameBytes == kFoundFileBytes,
              "the fields lie where DOS puts them");

// AH=60h fills a buffer of this size, AH=47h one of the other.
constexpr std::size_t kCanonicalNameSize = 128;
constexpr std::size_t kDirectoryNameSize = 64;
// AH=4Eh finds files with these attributes (read-only, hidden, system) and plain ones; never
// a directory or the volume label.
constexpr std::uint16_t kAnyFile = 0x0007;
// AH=3Ch creates a file with these attributes: none.
constexpr std::uint16_t kNormalFile = 0x0000;
// What AH=36h gives in AX for a drive it cannot tell the room of.
constexpr std::uint16_t kNoFreeSpace = 0xFFFF;
constexpr unsigned kByteBits = 8;
constexpr unsigned kWordBits = 16;

// Calls int 21h with the registers given; true when DOS reports success. Inlined, so that
// the registers are loaded straight from the caller's values rather than through memory:
// the listing makes one call per line.
[[gnu::always_inline]] inline bool call_dos(Registers &registers) {
    bool failed = false;
    asm volatile("int $0x21"
                 : "+a"(registers.ax), "+b"(registers.bx), "+c"(registers.cx), "+d"(registers.dx),
                   "=@ccc"(failed)
                 :
                 : "memory");
    return !failed;
}

// Calls int 2Fh, the multiplex interrupt, with AX and BX; true when DOS reports success, with
// the address it gives in ES:DI. A system that does not know the function returns with ES:DI
// as they were: the program's segment and `address.offset`. ES is the program's segment again
// afterwards, as the tiny model takes it to be.
bool call_multiplex(Registers registers, FarAddress &address) {
    std::uint16_t segment = 0;
    bool failed = false;
    asm volatile("pushw %%es\n\t"
                 "int $0x2f\n\t"
                 "movw %%es, %%dx\n\t"
                 "popw %%es"
                 : "+a"(registers.ax), "+b"(registers.bx), "+D"(address.offset), "=d"(segment),
                   "=@ccc"(failed)
                 :
                 : "cx", "si", "memory");
    address.segment = segment;
    return !failed;
}

// In the tiny model every pointer is an offset into the one segment.
std::uint16_t offset_of(const void *pointer) {
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

std::uint16_t handle_of(int handle) {
    return static_cast<std::uint16_t>(handle);
}

// The handle DOS gave back, or kNoHandle when it reported a failure.
int opened_handle(bool succeeded, const Registers &registers) {
    return succeeded ? static_cast<int>(registers.ax) : kNoHandle;
}

// AX=3D00h: opens a file read-only; its handle, or kNoHandle.
int dos_open(const char *name) {
    Registers registers{kOpenForReading, 0, 0, offset_of(name)};
    const bool opened = call_dos(registers);
    return opened_handle(opened, registers);
}

// AH=3Ch: creates a file with no attributes, or truncates it to zero length; its handle, or
// kNoHandle.
int dos_create(const char *name) {
    Registers registers{kCreate, 0, kNormalFile, offset_of(name)};
    const bool created = call_dos(registers);
    return opened_handle(created, registers);
}

// AH=3Eh.
bool dos_close(int handle) {
    Registers registers{kClose, handle_of(handle), 0, 0};
    return call_dos(registers);
}

// AH=3Fh: the number of bytes read.
std::size_t dos_read(int handle, unsigned char *bytes, std::size_t size) {
    Registers registers{kRead, handle_of(handle), static_cast<std::uint16_t>(size),
                        offset_of(bytes)};
    return call_dos(registers) ? registers.ax : 0;
}

// AH=40h: the number of bytes written. A count of zero truncates the file at the position.
std::size_t dos_write(int handle, const unsigned char *bytes, std::size_t size) {
    Registers registers{kWrite, handle_of(handle), static_cast<std::uint16_t>(size),
                        offset_of(bytes)};
    return call_dos(registers) ? registers.ax : 0;
}

// AH=42h: moves the position, and gives the new one, or -1. Never inlined: a copy at each of
// its callers would cost more than the calls, in a program that must fit in few bytes.
[[gnu::noinline]] FileOffset dos_seek(int handle, SeekOrigin origin, FileOffset offset) {
    const auto distance = static_cast<std::uint32_t>(offset);
    Registers registers{static_cast<std::uint16_t>(origin), handle_of(handle),
                        static_cast<std::uint16_t>(distance >> kWordBits),
                        static_cast<std::uint16_t>(distance)};
    if (!call_dos(registers)) {
        return -1;
    }
    return static_cast<FileOffset>(std::uint32_t{registers.dx} << kWordBits | registers.ax);
}

// AX=4300h: a path's attributes; false when it does not exist.
bool dos_attributes(const char *path, std::uint16_t &attributes) {
    Registers registers{kGetAttributes, 0, 0, offset_of(path)};
    if (!call_dos(registers)) {
        return false;
    }
    attributes = registers.cx;
    return true;
}

// AX=4400h: a handle's device information word.
bool dos_device_information(int handle, std::uint16_t &information) {
    Registers registers{kGetDeviceInformation, handle_of(handle), 0, 0};
    if (!call_dos(registers)) {
        return false;
    }
    information = registers.dx;
    return true;
}

// AX=5700h: the date and the time the file was last written, as one value.
bool dos_file_time(int handle, std::uint32_t &written) {
    Registers registers{kGetDateAndTime, handle_of(handle), 0, 0};
    if (!call_dos(registers)) {
        return false;
    }
    written = std::uint32_t{registers.dx} << kWordBits | registers.cx;
    return true;
}

// AH=60h: the fully qualified, upper-case name of a path, with `.` and `..` resolved. One of
// the two calls that take SI, and the only one that takes DI, so it binds them itself.
bool dos_canonical_name(const char *path, char (&name)[kCanonicalNameSize]) {
    std::uint16_t function = kCanonicalName;
    std::uint16_t source = offset_of(path);
    std::uint16_t target = offset_of(name);
    bool failed = false;
    asm volatile("int $0x21"
                 : "+a"(function), "+S"(source), "+D"(target), "=@ccc"(failed), "=m"(name)
                 :
                 : "memory");
    return !failed;
}

// The free clusters of a drive and the bytes a cluster holds.
struct FreeSpace {
    std::uint32_t clusters;
    std::uint32_t cluster_bytes;
};

// AH=36h: the free space of the current drive; clusters of no bytes when DOS cannot tell, which
// it says with AX = FFFFh rather than with the carry flag.
FreeSpace dos_free_space() {
    Registers registers{kFreeSpace, 0, 0, 0};
    call_dos(registers);
    if (registers.ax == kNoFreeSpace) {
        return {0, 0};
    }
    return {registers.bx, std::uint32_t{registers.ax} * registers.cx};
}

// AH=47h: whether the current directory of the current drive is its root, whose name DOS gives
// as an empty one; a failure counts as another directory. Like AH=60h it takes SI, so it binds
// its registers itself.
bool dos_in_root_directory() {
    char name[kDirectoryNameSize];
    name[0] = 'x';
    std::uint16_t function = kCurrentDirectory;
    std::uint16_t target = offset_of(name);
    bool failed = false;
    asm volatile("int $0x21"
                 : "+a"(function), "+S"(target), "=@ccc"(failed), "=m"(name)
                 : "d"(0)
                 : "memory");
    return !failed && name[0] == '\0';
}

// AH=68h: writes what DOS holds of an open file out to the disk, its directory entry too.
bool dos_commit(int handle) {
    Registers registers{kCommit, handle_of(handle), 0, 0};
    return call_dos(registers);
}

// AH=1Ah: where AH=4Eh puts what it finds.
void dos_set_transfer_area(FoundFile &area) {
    Registers registers{kSetTransferArea, 0, 0, offset_of(&area)};
    call_dos(registers);
}

// AH=4Eh: the first file of that name, into the disk transfer area; false when there is none.
bool dos_find_first(const char *name) {
    Registers registers{kFindFirst, 0, kAnyFile, offset_of(name)};
    return call_dos(registers);
}

// AH=30h: the major version of DOS.
unsigned dos_major_version() {
    Registers registers{kDosVersion, 0, 0, 0};
    call_dos(registers);
    return registers.ax & ((1U << kByteBits) - 1);
}

// Int 2Fh AX=1220h: where the program's handle table keeps a handle; its byte there is the
// index of the handle's System File Table entry. Where the function is unknown, `entry`
// keeps the offset it was given.
bool dos_handle_table_entry(int handle, FarAddress &entry) {
    return call_multiplex({kHandleTableEntry, handle_of(handle), 0, 0}, entry);
}

// Int 2Fh AX=1216h: the address of a System File Table entry.
bool dos_file_table_entry(unsigned char index, FarAddress &entry) {
    return call_multiplex({kFileTableEntry, index, 0, 0}, entry);
}

// ---- What the program asks of DOS ----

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
constexpr std::uint16_t kDirectory = 0x0010;
// A folder, or a file that is read-only, hidden or system: DOS itself refuses to create over
// any of these, but some of its file systems (DOSBox's) let the create through.
constexpr std::uint16_t kNotToCreateOver = 0x0017;
constexpr int kStandardOutputHandle = 1;
constexpr char kConsoleLineEnd[] = "\r\n";

// What a directory entry or an open file shows of a file: its length and when it was last
// written, as AX=5700h gives the date and the time, in one value.
struct Stamp {
    std::uint32_t length;
    std::uint32_t written;
};

// How console_at_start told the console's file, in its first identity word.
enum ConsoleMethod : std::uint32_t {
    // Not at all: every file of a given name may be it.
    kUntold,
    // By the place of its directory entry: drive, sector, entry.
    kByDirectoryEntry,
    // By its length and time, at start, and whether it is on a network drive.
    kByStamp,
};
enum ConsoleWord : std::size_t { kMethod, kDrive, kSector, kEntry };
enum ConsoleStampWord : std::size_t { kLength = 1, kWritten, kRemote };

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

bool is_separator(unsigned char character) {
    return character == ' ' || character == '\t';
}

std::size_t length_of(const char *text) {
    std::size_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    return length;
}

bool bytes_equal(const unsigned char *first, const unsigned char *second, std::size_t size) {
    for (std::size_t at = 0; at < size; ++at) {
        if (first[at] != second[at]) {
            return false;
        }
    }
    return true;
}

bool texts_equal(const char *first, const char *second) {
    std::size_t index = 0;
    while (first[index] != '\0' && first[index] == second[index]) {
        ++index;
    }
    return first[index] == second[index];
}

std::uint32_t little_endian(const unsigned char *bytes, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t at = count; at > 0; --at) {
        value = value << kByteBits | bytes[at - 1];
    }
    return value;
}

bool has_attribute(const char *path, std::uint16_t wanted) {
    std::uint16_t attributes = 0;
    return dos_attributes(path, attributes) && (attributes & wanted) != 0;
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

// Whether a handle is a file, rather than a character device (CON, AUX, NUL...).
bool is_file_handle(int handle) {
    std::uint16_t information = 0;
    return dos_device_information(handle, information) && (information & kCharacterDevice) == 0;
}

// Whether a file handle is of a file on a network drive; one whose information cannot be had
// counts as such.
bool is_remote_file(int handle) {
    std::uint16_t information = kRemoteFile;
    dos_device_information(handle, information);
    return (information & kRemoteFile) != 0;
}

// The program's own disk transfer area. DOS's default one lies over the command tail in the
// program segment prefix, where the argument still is.
FoundFile found_file;

// The directory entry of a file of that name, read without opening it; false when there is no
// such file, a directory being none.
bool stamp_of(const char *name, Stamp &stamp) {
    dos_set_transfer_area(found_file);
    if (!dos_find_first(name)) {
        return false;
    }
    stamp.length = std::uint32_t{found_file.length_high} << kWordBits | found_file.length_low;
    stamp.written = std::uint32_t{found_file.date} << kWordBits | found_file.time;
    return true;
}

// An open file's length and time as DOS holds them now. Its position is put back, so that
// standard output goes on where it was; it is never read from, being write-only.
bool stamp_of(int handle, Stamp &stamp) {
    const FileOffset position = dos_seek(handle, SeekOrigin::current, 0);
    const FileOffset length = dos_seek(handle, SeekOrigin::end, 0);
    if (position < 0 || length < 0 || dos_seek(handle, SeekOrigin::start, position) != position) {
        return false;
    }
    stamp.length = static_cast<std::uint32_t>(length);
    return dos_file_time(handle, stamp.written);
}

// Where DOS keeps the directory entry of an open file, from its System File Table entry: the
// drive, the sector and the entry in it. False where the table cannot tell: DOS does not give
// it, the handle is not open, or the file is on a network drive, whose entry the server keeps
// (a sector of 0, never a directory's on a FAT disk, says the same). Where DOS does not know
// AX=1220h, the address stays at a byte of the program's own that marks the handle as not
// open.
bool directory_entry_place(int handle, std::uint32_t (&place)[kConsoleIdentityWords]) {
    static const unsigned char unknown_handle = kUnusedHandle;
    FarAddress handle_entry{0, offset_of(&unknown_handle)};
    unsigned char index = kUnusedHandle;
    FarAddress table_entry{};
    if (!dos_handle_table_entry(handle, handle_entry)) {
        return false;
    }
    copy_far(handle_entry, &index, 1);
    if (index == kUnusedHandle || !dos_file_table_entry(index, table_entry)) {
        return false;
    }
    unsigned char entry[kTableBytesUsed];
    copy_far(table_entry, entry, sizeof entry);
    const std::uint32_t information = little_endian(entry + kTableDeviceInformation, 2);
    const std::uint32_t sector =
        dos_major_version() >= kWideSectorMajorVersion
            ? little_endian(entry + kTableDirectorySector, sizeof(std::uint32_t))
            : little_endian(entry + kTableDirectorySectorDos3, sizeof(std::uint16_t));
    if ((information & (kRemoteFile | kCharacterDevice)) != 0 || sector == 0) {
        return false;
    }
    place[kMethod] = kByDirectoryEntry;
    place[kDrive] = information & kDriveBits;
    place[kSector] = sector;
    place[kEntry] = entry[kTableDirectoryEntry];
    return true;
}

// Whether the file `name` has the directory entry the console's file has: it is opened for a
// moment to find out.
Sameness console_has_entry_of(const Console &console, const char *name) {
    const int handle = dos_open(name);
    if (handle == kNoHandle) {
        return Sameness::unknown;
    }
    std::uint32_t place[kConsoleIdentityWords] = {};
    const bool placed = directory_entry_place(handle, place);
    dos_close(handle);
    if (!placed) {
        return Sameness::unknown;
    }
    const std::uint32_t(&known)[kConsoleIdentityWords] = console.identity;
    return place[kDrive] == known[kDrive] && place[kSector] == known[kSector] &&
                   place[kEntry] == known[kEntry]
               ? Sameness::same
               : Sameness::different;
}

// Whether the file `name` may be the console's file, known by its length and time at the start.
// By now the banner has been written to the console, and a DOS kernel shows a file's new length
// in its directory entry only at a close or a commit; DOSBox, on a host folder, only once the
// host file has what DOSBox buffered of small writes, which a seek makes it pass on. So the
// console's file is committed and sought through first (stamp_of), and on a local drive its
// own entry then shows it as it is now, banner and all: an entry of another length is another
// file's, such as a SPRITE.TXT that a failed run left empty. On a network drive the server
// keeps the entry, which may still show the file as it was at the start; there, and when the
// commit fails, an entry that agrees with either the start or now in length and time may be
// the console's.
Sameness console_stamp_against(const Console &console, const char *name) {
    const std::uint32_t(&known)[kConsoleIdentityWords] = console.identity;
    const bool committed = dos_commit(kStandardOutputHandle);
    Stamp now{};
    const bool stamped = stamp_of(kStandardOutputHandle, now);
    Stamp found{};
    if (!stamp_of(name, found)) {
        return Sameness::different;
    }
    if (!stamped) {
        return Sameness::unknown;
    }
    if (committed && known[kRemote] == 0) {
        return found.length == now.length ? Sameness::unknown : Sameness::different;
    }
    const bool length_agrees = found.length == known[kLength] || found.length == now.length;
    const bool time_agrees = found.written == known[kWritten] || found.written == now.written;
    return length_agrees && time_agrees ? Sameness::unknown : Sameness::different;
}

// Whether two open files of `length` bytes hold the same bytes, read from the start of each:
// unknown when either cannot be read whole.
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

std::uint32_t clusters_of(std::uint32_t length, std::uint32_t cluster_bytes) {
    return (length + cluster_bytes - 1) / cluster_bytes;
}

// The clusters a file about to be written takes: its bytes, and for a file not there yet one
// more, for the directory that may have to grow to hold its entry; not in the root directory,
// which on FAT12 and FAT16 disks, floppies among them, has a size of its own, fixed.
std::uint32_t clusters_needed(PlannedFile file, std::uint32_t cluster_bytes) {
    Stamp stamp{};
    const bool needs_entry = !stamp_of(file.name, stamp) && !dos_in_root_directory();
    return clusters_of(static_cast<std::uint32_t>(file.length), cluster_bytes) +
           (needs_entry ? 1 : 0);
}

// The clusters that creating over the file `name` frees. Only a DOS kernel's own FAT code is
// known to free them: DOSBox's FAT driver keeps the clusters of a file it truncates, lost, and
// a network drive's are the server's. So they are counted only for a file whose System File
// Table entry shows it on a local drive, opened for a moment to find out, and never for one
// that the create would not go over.
std::uint32_t clusters_freed(const char *name, std::uint32_t cluster_bytes) {
    Stamp stamp{};
    if (!stamp_of(name, stamp) || has_attribute(name, kNotToCreateOver)) {
        return 0;
    }
    const int handle = dos_open(name);
    if (handle == kNoHandle) {
        return 0;
    }
    std::uint32_t place[kConsoleIdentityWords] = {};
    const bool local = directory_entry_place(handle, place);
    dos_close(handle);
    return local ? clusters_of(stamp.length, cluster_bytes) : 0;
}

} // namespace

// ---- The platform functions ----

void prepare_process() {}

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

// MS-DOS refuses a directory itself; the attribute test makes sure of it on every DOS. A
// device opens like a file, and only the open handle tells it is none.
InputFile open_for_reading(const char *name) {
    if (is_directory(name)) {
        return {kNoHandle};
    }
    const int handle = dos_open(name);
    if (handle != kNoHandle && !is_file_handle(handle)) {
        dos_close(handle);
        return {kNoHandle};
    }
    return {handle};
}

InputFile open_path_for_reading(const PathChar *path) {
    if (has_wildcard(path)) {
        return {kNoHandle};
    }
    return open_for_reading(path);
}

// Over a directory some DOS file systems add a file entry beside it, which corrupts the
// directory, and over a read-only, hidden or system file they create as over any other; the
// attribute test keeps such a create from being made at all, on every DOS.
OutputFile create_for_writing(const char *name) {
    if (has_attribute(name, kNotToCreateOver)) {
        return {kNoHandle};
    }
    return {dos_create(name)};
}

std::size_t read_at(InputFile file, FileOffset offset, unsigned char *bytes, std::size_t size) {
    if (offset < 0 || dos_seek(file.handle, SeekOrigin::start, offset) != offset) {
        return 0;
    }
    return dos_read(file.handle, bytes, size);
}

// A write of zero bytes would truncate the file at the position, so none is made; a short
// count with carry clear is a full disk.
std::size_t write_bytes(OutputFile file, const unsigned char *bytes, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    return dos_write(file.handle, bytes, size);
}

// Only files are ever opened for reading, so every open one has a length.
FileOffset file_length(InputFile file) {
    return dos_seek(file.handle, SeekOrigin::end, 0);
}

// A file that does not exist cannot be the other, whatever its canonical name. One canonical
// name is one file; two different ones may still be one file through two drive letters (a
// network drive, SUBST, a second mount), and DOS has no file identity to ask for. Two files
// with the same length, date, time and bytes are taken as one: a byte-identical copy that DOS
// COPY stamped with the same date and time is thus taken as the file itself, which refuses a
// run that could have gone on but never loses a file. The lengths and times come from the
// directory, which needs no handle; only files that agree are opened, `name` with one more
// handle, and a file that cannot be opened or read whole is one that cannot be told apart.
Sameness same_file(InputFile opened, const PathChar *path, const char *name) {
    Stamp own{};
    if (!stamp_of(name, own)) {
        return Sameness::different;
    }
    char path_name[kCanonicalNameSize];
    char own_name[kCanonicalNameSize];
    if (dos_canonical_name(path, path_name) && dos_canonical_name(name, own_name) &&
        texts_equal(path_name, own_name)) {
        return Sameness::same;
    }
    Stamp bitmap{};
    if (!stamp_of(path, bitmap)) {
        return Sameness::unknown;
    }
    if (bitmap.length != own.length || bitmap.written != own.written) {
        return Sameness::different;
    }
    const InputFile other{dos_open(name)};
    if (!is_open(other)) {
        return Sameness::unknown;
    }
    const Sameness sameness = same_bytes(opened, other, own.length);
    dos_close(other.handle);
    return sameness;
}

// Two names in one directory are two files: DOS file systems have no links.
Sameness same_own_files(const char * /*first*/, const char * /*second*/) {
    return Sameness::different;
}

// DOS runs one program at a time: no second run can be under way in the folder, and a
// program's own files in one directory are two files (same_own_files).
bool hold_own_files(const char * /*listing*/, const char * /*scratch*/) {
    return true;
}

// Every file is counted in whole clusters. A write into a file that got no cluster, on a disk
// with none free, is reported as done by DOSBox's FAT driver, which writes its bytes over the
// directory instead, so the room is counted before either file is written, and never more of
// it than there is.
bool has_room_for(PlannedFile first, PlannedFile second) {
    const FreeSpace space = dos_free_space();
    if (space.cluster_bytes == 0) {
        return false;
    }
    const std::uint32_t needed =
        clusters_needed(first, space.cluster_bytes) + clusters_needed(second, space.cluster_bytes);
    const std::uint32_t freed = clusters_freed(first.name, space.cluster_bytes) +
                                clusters_freed(second.name, space.cluster_bytes);
    return needed <= space.clusters + freed;
}

// Standard output is told by where its directory entry lies, where DOS's System File Table
// gives that; else by its length and time, which is all DOS gives of a write-only handle.
Console console_at_start() {
    Console console{};
    console.is_file = is_file_handle(kStandardOutputHandle);
    if (!console.is_file || directory_entry_place(kStandardOutputHandle, console.identity)) {
        return console;
    }
    Stamp stamp{};
    if (!stamp_of(kStandardOutputHandle, stamp)) {
        return console;
    }
    console.identity[kMethod] = kByStamp;
    console.identity[kLength] = stamp.length;
    console.identity[kWritten] = stamp.written;
    console.identity[kRemote] = is_remote_file(kStandardOutputHandle) ? 1 : 0;
    return console;
}

// A file that is not there is not the console's; by stamp that is asked only once the console's
// file has been written out.
Sameness console_is(const Console &console, const char *name) {
    if (!console.is_file) {
        return Sameness::different;
    }
    if (console.identity[kMethod] == kByStamp) {
        return console_stamp_against(console, name);
    }
    Stamp found{};
    if (!stamp_of(name, found)) {
        return Sameness::different;
    }
    return console.identity[kMethod] == kByDirectoryEntry ? console_has_entry_of(console, name)
                                                          : Sameness::unknown;
}

bool close_file(InputFile file) {
    return dos_close(file.handle);
}

bool close_file(OutputFile file) {
    return dos_close(file.handle);
}

// Handle 1, so that the console can be redirected.
void write_console_line(const char *text) {
    constexpr OutputFile standard_output{kStandardOutputHandle};
    write_bytes(standard_output, reinterpret_cast<const unsigned char *>(text), length_of(text));
    write_bytes(standard_output, reinterpret_cast<const unsigned char *>(kConsoleLineEnd),
                sizeof kConsoleLineEnd - 1);
}

} // namespace bitloom::platform
