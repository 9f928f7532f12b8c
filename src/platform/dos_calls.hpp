#pragma once

// The DOS functions the program calls, one short function for each, as a C library has one
// for each system call: it loads the registers, calls int 21h or int 2Fh and gives back what
// DOS returned, with no policy of its own. DOS reports a failure in the carry flag, with its
// error code in AX, which comes back negated, as a kernel's error number does from a C
// library's raw system calls; what a call answers is never negative. They are inline, so that
// each caller loads the registers straight from its own values, as a call to a function in
// another source file could not.

#include "bytes.hpp"
#include "platform.hpp"

#include <cstddef>
#include <cstdint>

namespace bitloom::platform {

// The handle DOS gives every program its standard output on.
inline constexpr int kStandardOutputHandle = 1;

// A segment and an offset in it, outside the program's own segment.
struct FarAddress {
    std::uint16_t segment;
    std::uint16_t offset;
};

inline constexpr std::size_t kSearchStateBytes = 21;
inline constexpr std::size_t kFoundNameBytes = 13;
// What AH=4Eh puts in the disk transfer area: DOS's own search state, then the directory
// entry's attributes, time, date, length and name. DOS writes every field; the ones the
// program never reads only hold the others in their places.
struct FoundFile {
    // cppcheck-suppress unusedStructMember
    unsigned char search_state[kSearchStateBytes];
    unsigned char attributes;
    std::uint16_t time;
    std::uint16_t date;
    std::uint16_t length_low;
    std::uint16_t length_high;
    // cppcheck-suppress unusedStructMember
    char name[kFoundNameBytes];
};
// AH=4Eh fills this much of the area.
inline constexpr std::size_t kFoundFileBytes = 43;
static_assert(offsetof(FoundFile, name) + kFoundNameBytes == kFoundFileBytes,
              "the fields lie where DOS puts them");

// AH=60h fills a buffer of this size, AH=47h one of the other.
inline constexpr std::size_t kCanonicalNameSize = 128;
inline constexpr std::size_t kDirectoryNameSize = 64;

// The free clusters of a drive, the bytes a cluster holds, and what these come from: the
// sectors a cluster has and the clusters the drive has in all.
struct FreeSpace {
    std::uint32_t clusters;
    std::uint32_t cluster_bytes;
    std::uint32_t cluster_sectors;
    std::uint32_t total_clusters;
};

// AH=4Eh finds files with these attributes (read-only, hidden, system) and plain ones; never
// a directory or the volume label.
inline constexpr std::uint16_t kDosAnyFile = 0x0007;
// AH=3Ch creates a file with these attributes: none.
inline constexpr std::uint16_t kDosNormalFile = 0x0000;
// What AH=36h gives in AX for a drive it cannot tell the room of.
inline constexpr std::uint16_t kDosNoFreeSpace = 0xFFFF;
// AH=47h: the current drive, in DL.
inline constexpr std::uint16_t kDosCurrentDrive = 0;

// The registers most calls take, all that dos_call binds; the few calls that take SI or DI
// bind those themselves.
struct Registers {
    std::uint16_t ax;
    std::uint16_t bx;
    std::uint16_t cx;
    std::uint16_t dx;
};

// Calls int 21h with the registers given: AX as DOS leaves it, or, where DOS reports a failure
// in the carry flag, the error code it leaves in AX, negated.
[[gnu::always_inline]] inline int dos_call(Registers &registers) {
    bool failed = false;
    asm volatile("int $0x21"
                 : "+a"(registers.ax), "+b"(registers.bx), "+c"(registers.cx), "+d"(registers.dx),
                   "=@ccc"(failed)
                 :
                 : "memory");
    return failed ? -static_cast<int>(registers.ax) : static_cast<int>(registers.ax);
}

// Calls int 2Fh, the multiplex interrupt, with AX, BX and DI: AX as DOS leaves it, or its
// error code negated, with the address it gives in ES:DI. A system that does not know the
// function returns with ES:DI as they were: the program's segment and `offset`. ES is the
// program's segment again afterwards, as the tiny model takes it to be.
inline int dos_multiplex(Registers registers, std::uint16_t offset, FarAddress &address) {
    std::uint16_t segment = 0;
    bool failed = false;
    asm volatile("pushw %%es\n\t"
                 "int $0x2f\n\t"
                 "movw %%es, %%dx\n\t"
                 "popw %%es"
                 : "+a"(registers.ax), "+b"(registers.bx), "+D"(offset), "=d"(segment),
                   "=@ccc"(failed)
                 :
                 : "cx", "si", "memory");
    address = {segment, offset};
    return failed ? -static_cast<int>(registers.ax) : static_cast<int>(registers.ax);
}

// In the tiny model every pointer is an offset into the one segment.
inline std::uint16_t offset_of(const void *pointer) {
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

inline std::uint16_t dos_handle(int handle) {
    return static_cast<std::uint16_t>(handle);
}

// The int 21h calls, by AX (AH the function, AL its variant where it has one), and last the
// two of int 2Fh. Each gives back what the call answers, never negative, or DOS's error code
// negated.

// AH=19h: the current drive, 0 for A:.
inline unsigned dos_current_drive() {
    constexpr std::uint16_t kFunction = 0x1900;
    Registers registers{kFunction, 0, 0, 0};
    dos_call(registers);
    return registers.ax & ((1U << kByteBits) - 1);
}

// AH=1Ah: where AH=4Eh puts what it finds.
inline void dos_set_transfer_area(FoundFile &area) {
    constexpr std::uint16_t kFunction = 0x1A00;
    Registers registers{kFunction, 0, 0, offset_of(&area)};
    dos_call(registers);
}

// AH=30h: the major version of DOS, in AL.
inline unsigned dos_major_version() {
    constexpr std::uint16_t kFunction = 0x3000;
    Registers registers{kFunction, 0, 0, 0};
    dos_call(registers);
    return registers.ax & ((1U << kByteBits) - 1);
}

// AH=36h: the free space of the current drive; clusters of no bytes when DOS cannot tell,
// which it says with AX = FFFFh rather than with the carry flag.
inline FreeSpace dos_free_space() {
    constexpr std::uint16_t kFunction = 0x3600;
    Registers registers{kFunction, 0, 0, 0};
    dos_call(registers);
    if (registers.ax == kDosNoFreeSpace) {
        return {0, 0, 0, 0};
    }
    return {registers.bx, std::uint32_t{registers.ax} * registers.cx, registers.ax, registers.dx};
}

// AH=3Ch: creates a file with no attributes, or truncates it to zero length: its handle.
inline int dos_create(const char *name) {
    constexpr std::uint16_t kFunction = 0x3C00;
    Registers registers{kFunction, 0, kDosNormalFile, offset_of(name)};
    return dos_call(registers);
}

// AX=3D00h: opens a file read-only: its handle.
inline int dos_open(const char *name) {
    constexpr std::uint16_t kFunction = 0x3D00;
    Registers registers{kFunction, 0, 0, offset_of(name)};
    return dos_call(registers);
}

// AH=3Eh.
inline int dos_close(int handle) {
    constexpr std::uint16_t kFunction = 0x3E00;
    Registers registers{kFunction, dos_handle(handle), 0, 0};
    return dos_call(registers);
}

// AH=3Fh: the number of bytes read.
inline int dos_read(int handle, unsigned char *bytes, std::size_t size) {
    constexpr std::uint16_t kFunction = 0x3F00;
    Registers registers{kFunction, dos_handle(handle), static_cast<std::uint16_t>(size),
                        offset_of(bytes)};
    return dos_call(registers);
}

// AH=40h: the number of bytes written. A count of zero truncates the file at the position.
inline int dos_write(int handle, const unsigned char *bytes, std::size_t size) {
    constexpr std::uint16_t kFunction = 0x4000;
    Registers registers{kFunction, dos_handle(handle), static_cast<std::uint16_t>(size),
                        offset_of(bytes)};
    return dos_call(registers);
}

// AH=42h with the origin in AL.
enum class SeekOrigin : std::uint16_t { start = 0x4200, current = 0x4201, end = 0x4202 };

// AH=42h: moves the position by CX:DX: the new one, from DX:AX. One of 2 GiB or more, which
// FileOffset cannot hold, comes back negative, as a failure. Never inlined: a copy at each of its
// callers would cost more than the calls, in a program that must fit in few bytes.
[[gnu::noinline]] inline FileOffset dos_seek(int handle, SeekOrigin origin, FileOffset offset) {
    const auto distance = static_cast<std::uint32_t>(offset);
    Registers registers{static_cast<std::uint16_t>(origin), dos_handle(handle),
                        static_cast<std::uint16_t>(distance >> kWordBits),
                        static_cast<std::uint16_t>(distance)};
    const int result = dos_call(registers);
    return result < 0 ? result : static_cast<FileOffset>(dword_of(registers.dx, registers.ax));
}

// AX=4300h: a path's attributes, from CX.
inline int dos_attributes(const char *path) {
    constexpr std::uint16_t kFunction = 0x4300;
    Registers registers{kFunction, 0, 0, offset_of(path)};
    const int result = dos_call(registers);
    return result < 0 ? result : static_cast<int>(registers.cx);
}

// AX=4400h: a handle's device information word, from DX.
inline int dos_device_information(int handle) {
    constexpr std::uint16_t kFunction = 0x4400;
    Registers registers{kFunction, dos_handle(handle), 0, 0};
    const int result = dos_call(registers);
    return result < 0 ? result : static_cast<int>(registers.dx);
}

// AH=45h: a second handle of the same open file, which shares its position.
inline int dos_duplicate(int handle) {
    constexpr std::uint16_t kFunction = 0x4500;
    Registers registers{kFunction, dos_handle(handle), 0, 0};
    return dos_call(registers);
}

// AH=47h: the current directory of the current drive, without the drive and the first
// backslash, so that the root's is empty. It takes the name in SI, so it binds its registers
// itself.
inline int dos_current_directory(char (&name)[kDirectoryNameSize]) {
    constexpr std::uint16_t kFunction = 0x4700;
    std::uint16_t function = kFunction;
    std::uint16_t target = offset_of(name);
    bool failed = false;
    asm volatile("int $0x21"
                 : "+a"(function), "+S"(target), "=@ccc"(failed), "=m"(name)
                 : "d"(kDosCurrentDrive)
                 : "memory");
    return failed ? -static_cast<int>(function) : 0;
}

// AH=4Eh: the first file of that name, into the disk transfer area.
inline int dos_find_first(const char *name) {
    constexpr std::uint16_t kFunction = 0x4E00;
    Registers registers{kFunction, 0, kDosAnyFile, offset_of(name)};
    return dos_call(registers);
}

// AH=60h: the fully qualified, upper-case name of a path, with `.` and `..` resolved. It takes
// the path in SI and the name in DI, so it binds its registers itself.
inline int dos_canonical_name(const char *path, char (&name)[kCanonicalNameSize]) {
    constexpr std::uint16_t kFunction = 0x6000;
    std::uint16_t function = kFunction;
    std::uint16_t source = offset_of(path);
    std::uint16_t target = offset_of(name);
    bool failed = false;
    asm volatile("int $0x21"
                 : "+a"(function), "+S"(source), "+D"(target), "=@ccc"(failed), "=m"(name)
                 :
                 : "memory");
    return failed ? -static_cast<int>(function) : 0;
}

// AH=68h: writes what DOS holds of an open file out to the disk, its directory entry too.
inline int dos_commit(int handle) {
    constexpr std::uint16_t kFunction = 0x6800;
    Registers registers{kFunction, dos_handle(handle), 0, 0};
    return dos_call(registers);
}

// What AX=7303h fills in: the cluster's sectors, the sector's bytes, and the drive's clusters
// free and in all, among what else it tells.
inline constexpr std::size_t kExtendedFreeSpaceBytes = 44;
inline constexpr std::size_t kExtendedFreeSpaceRest = 24;
struct ExtendedFreeSpace {
    std::uint16_t size;
    std::uint16_t version;
    std::uint32_t cluster_sectors;
    std::uint32_t sector_bytes;
    std::uint32_t free_clusters;
    std::uint32_t total_clusters;
    unsigned char rest[kExtendedFreeSpaceRest];
};
static_assert(sizeof(ExtendedFreeSpace) == kExtendedFreeSpaceBytes, "AX=7303h's answer");

// AX=7303h: the free space of drive `drive` (0 for A:) as FAT32-aware DOS (FreeDOS, DOS 7.1)
// counts it, with no 16-bit limit; clusters of no bytes where DOS does not know the call and
// leaves the answer as it was. It takes the drive's root in DS:DX and the answer in ES:DI, so
// it binds its registers itself.
inline FreeSpace dos_extended_free_space(unsigned drive) {
    const char root[] = {static_cast<char>('A' + drive), ':', '\\', '\0'};
    ExtendedFreeSpace space;
    // The answer's size and version go in as 0, as the call asks; a DOS that does not know
    // it leaves the bytes per sector at 0.
    space.size = 0;
    space.version = 0;
    space.sector_bytes = 0;
    constexpr std::uint16_t kFunction = 0x7303;
    std::uint16_t function = kFunction;
    std::uint16_t size = sizeof space;
    std::uint16_t target = offset_of(&space);
    std::uint16_t source = offset_of(root);
    bool failed = false;
    asm volatile("int $0x21"
                 : "+a"(function), "+c"(size), "+D"(target), "+d"(source), "=@ccc"(failed),
                   "=m"(space)
                 : "m"(root)
                 : "bx", "si", "memory");
    if (failed) {
        return {0, 0, 0, 0};
    }
    return {space.free_clusters, space.cluster_sectors * space.sector_bytes, space.cluster_sectors,
            space.total_clusters};
}

// Int 2Fh AX=1216h: the address of a System File Table entry. It reads no DI.
inline int dos_file_table_entry(unsigned char index, FarAddress &entry) {
    constexpr std::uint16_t kFunction = 0x1216;
    return dos_multiplex({kFunction, index, 0, 0}, 0, entry);
}

// Int 2Fh AX=1220h: where the program's handle table keeps a handle; its byte there is the
// index of the handle's System File Table entry. Where the function is unknown, `entry` is
// the address of the program's own byte `unknown`.
inline int dos_handle_table_entry(int handle, const unsigned char *unknown, FarAddress &entry) {
    constexpr std::uint16_t kFunction = 0x1220;
    return dos_multiplex({kFunction, dos_handle(handle), 0, 0}, offset_of(unknown), entry);
}

} // namespace bitloom::platform
