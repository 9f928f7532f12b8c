// The platform layer for DOS: a flat .COM program in the tiny model, built freestanding, with
// no runtime library. Each call below is one int 21h function; DOS reports a failure in the
// carry flag, which comes back here as a false or a short count.
#include "platform.hpp"

#include <cstdint>

// Start-up: DOS enters at 0x100 with CS = DS = ES = SS and SP near the top of the memory it
// gave the program. Until the processor and DOS are known to be new enough, the code is
// 8086 code only: on an 8088 or a 286 a 386 instruction would hang the machine, and DOS
// before 3.3 lacks calls the program makes. Either missing prints one line through AH=09h,
// which every DOS has, and ends with exit code 1 (AH=4Ch; DOS 1 has no exit code and falls
// through to int 20h). The processor test is the usual one: FLAGS bits 12 to 15 are always
// set on an 8086 and always clear in real mode on a 286.
//
// Code built with -m16 addresses through 32-bit registers, so the upper half of ESP must be
// clear. DOS does not clear .bss. When DOS gave the program too little of the segment for
// its stack and block buffer, it ends at once with exit code 1, before anything is touched.
// The critical-error handler is the program's own from here to its exit, when DOS puts back
// the one saved in the program segment prefix.
asm(R"(
    .section .startup, "ax"
    .globl bitloom_start
    .arch i8086
bitloom_start:
    cld
    pushfw
    popw %cx
    movw %cx, %ax
    andw $0x0FFF, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    andw $0xF000, %ax
    cmpw $0xF000, %ax
    je 2f
    movw %cx, %ax
    orw $0x7000, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    pushw %cx
    popfw
    testw $0x7000, %ax
    jz 2f
    movb $0x30, %ah
    int $0x21
    cmpb $3, %al
    jb 2f
    ja 3f
    cmpb $30, %ah
    jb 2f
3:  movw $0x2524, %ax
    movw $bitloom_critical_error, %dx
    int $0x21
    .arch i386
    movzwl %sp, %esp
    cmpl $bitloom_stack_floor, %esp
    jb 1f
    movw $bitloom_bss_start, %di
    movw $bitloom_bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    pushl $0
    pushl $0
    calll main
    movb $0x4c, %ah
    int $0x21
1:  movw $0x4c01, %ax
    int $0x21
    .arch i8086
2:  movb $0x09, %ah
    movw $bitloom_too_old, %dx
    int $0x21
    movw $0x4c01, %ax
    int $0x21
    int $0x20

# Int 24h, called by DOS with the allowed answers in AH: "fail" (3) where bit 3 allows it,
# so that the DOS call fails and the run reports it as any failed call; else "ignore" (0)
# where bit 5 allows it; else "fail" all the same, which DOS turns into ending the program.
# Never "retry", which could ask for ever, and never a prompt.
bitloom_critical_error:
    movb $3, %al
    testb $0x08, %ah
    jnz 4f
    testb $0x20, %ah
    jz 4f
    movb $0, %al
4:  iretw

bitloom_too_old:
    .ascii "Bitloom needs a 386 and DOS 3.3 or later.\r\n$"
    .arch i386
)");

// The command tail in the program segment prefix: a length byte, then the text, ended by CR.
extern "C" unsigned char bitloom_command_tail[];

namespace bitloom::platform {

namespace {

constexpr std::uint16_t kOpenForReading = 0x3D00;
constexpr std::uint16_t kCreate = 0x3C00;
constexpr std::uint16_t kClose = 0x3E00;
constexpr std::uint16_t kRead = 0x3F00;
constexpr std::uint16_t kWrite = 0x4000;
constexpr std::uint16_t kGetAttributes = 0x4300;
constexpr std::uint16_t kGetDeviceInformation = 0x4400;
constexpr std::uint16_t kGetDateAndTime = 0x5700;
constexpr std::uint16_t kCanonicalName = 0x6000;
constexpr std::uint16_t kCharacterDevice = 0x0080;
// AH=60h fills a buffer of this size.
constexpr std::size_t kCanonicalNameSize = 128;
// Two files are compared through two buffers of this size on the stack.
constexpr std::size_t kCompareChunk = 128;
constexpr std::uint16_t kNormalFile = 0x0000;
constexpr std::uint16_t kDirectory = 0x0010;
constexpr OutputFile kStandardOutput{1};
constexpr unsigned kWordBits = 16;
constexpr char kConsoleLineEnd[] = "\r\n";

// AH=42h with the origin in AL.
enum class SeekOrigin : std::uint16_t { start = 0x4200, end = 0x4202 };

struct Registers {
    std::uint16_t ax;
    std::uint16_t bx;
    std::uint16_t cx;
    std::uint16_t dx;
};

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

// In the tiny model every pointer is an offset into the one segment.
std::uint16_t offset_of(const void *pointer) {
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

bool is_separator(unsigned char character) {
    return character == ' ' || character == '\t';
}

std::uint16_t handle_of(int handle) {
    return static_cast<std::uint16_t>(handle);
}

// The handle DOS gave back, or kNoHandle when it reported a failure.
int opened_handle(bool succeeded, const Registers &registers) {
    return succeeded ? static_cast<int>(registers.ax) : kNoHandle;
}

// AH=3Eh.
bool close_handle(int handle) {
    Registers registers{kClose, handle_of(handle), 0, 0};
    return call_dos(registers);
}

std::size_t length_of(const char *text) {
    std::size_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    return length;
}

// AX=3D00h: a read-only handle on the file, or kNoHandle.
int opened_handle_of(const char *name) {
    Registers registers{kOpenForReading, 0, 0, offset_of(name)};
    const bool opened = call_dos(registers);
    return opened_handle(opened, registers);
}

// AX=4300h: a path's attributes, or false when it does not exist.
bool get_attributes(const char *path, std::uint16_t &attributes) {
    Registers registers{kGetAttributes, 0, 0, offset_of(path)};
    if (!call_dos(registers)) {
        return false;
    }
    attributes = registers.cx;
    return true;
}

bool is_directory(const char *path) {
    std::uint16_t attributes = 0;
    return get_attributes(path, attributes) && (attributes & kDirectory) != 0;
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

// AX=4400h: whether a handle is a character device (CON, AUX, NUL...) rather than a file.
bool is_character_device(InputFile file) {
    Registers registers{kGetDeviceInformation, handle_of(file.handle), 0, 0};
    return call_dos(registers) && (registers.dx & kCharacterDevice) != 0;
}

// AH=60h: the fully qualified, upper-case name of a path, with `.` and `..` resolved. The
// only call that takes SI and DI, so the only one that binds them.
bool canonical_name(const char *path, char (&name)[kCanonicalNameSize]) {
    std::uint16_t function = kCanonicalName;
    std::uint16_t source = offset_of(path);
    std::uint16_t target = offset_of(name);
    bool failed = false;
    asm volatile("int $0x21"
                 : "+a"(function), "+S"(source), "+D"(target), "=@ccc"(failed)
                 :
                 : "memory");
    return !failed;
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

// AH=42h: moves the position, and gives the new one.
FileOffset seek(InputFile file, SeekOrigin origin, FileOffset offset) {
    const auto distance = static_cast<std::uint32_t>(offset);
    Registers registers{static_cast<std::uint16_t>(origin), handle_of(file.handle),
                        static_cast<std::uint16_t>(distance >> kWordBits),
                        static_cast<std::uint16_t>(distance)};
    if (!call_dos(registers)) {
        return -1;
    }
    return static_cast<FileOffset>(std::uint32_t{registers.dx} << kWordBits | registers.ax);
}

// AX=5700h: the date and time the file was last written, as one value.
std::uint32_t written_at(InputFile file) {
    Registers registers{kGetDateAndTime, handle_of(file.handle), 0, 0};
    if (!call_dos(registers)) {
        return 0;
    }
    return std::uint32_t{registers.dx} << kWordBits | registers.cx;
}

// Whether two open files hold the same bytes, read from the start of each.
bool same_bytes(InputFile first, InputFile second) {
    if (seek(first, SeekOrigin::start, 0) != 0 || seek(second, SeekOrigin::start, 0) != 0) {
        return false;
    }
    unsigned char first_bytes[kCompareChunk];
    unsigned char second_bytes[kCompareChunk];
    for (;;) {
        const std::size_t count = read_bytes(first, first_bytes, kCompareChunk);
        if (read_bytes(second, second_bytes, kCompareChunk) != count ||
            !bytes_equal(first_bytes, second_bytes, count)) {
            return false;
        }
        if (count < kCompareChunk) {
            return true;
        }
    }
}

// DOS has no file identity to ask for, and two drive letters can map one folder (a network
// drive, SUBST, a second mount), giving one file two canonical names. Two files with the same
// length, the same date and time and the same bytes are taken as one; a byte-identical copy
// that DOS COPY stamped with the same date and time is thus taken as the file itself, which
// refuses a run that could have gone on but never loses a file. Nothing is written.
bool same_stamp_and_bytes(const char *path, const char *name) {
    const InputFile first{opened_handle_of(path)};
    if (!is_open(first)) {
        return false;
    }
    const InputFile second{opened_handle_of(name)};
    bool same = false;
    if (is_open(second)) {
        const FileOffset length = seek(first, SeekOrigin::end, 0);
        same = length >= 0 && length == seek(second, SeekOrigin::end, 0) &&
               written_at(first) == written_at(second) && same_bytes(first, second);
        close_handle(second.handle);
    }
    close_handle(first.handle);
    return same;
}

} // namespace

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

// MS-DOS refuses a directory itself; the attribute test makes sure of it on every DOS.
InputFile open_for_reading(const char *name) {
    if (is_directory(name)) {
        return {kNoHandle};
    }
    return {opened_handle_of(name)};
}

InputFile open_path_for_reading(const PathChar *path) {
    if (has_wildcard(path)) {
        return {kNoHandle};
    }
    return open_for_reading(path);
}

// AH=3Ch: creates the file, or truncates it to zero length. Over a directory some DOS file
// systems add a file entry beside it, which corrupts the directory; the attribute test keeps
// the call from being made at all.
OutputFile create_for_writing(const char *name) {
    if (is_directory(name)) {
        return {kNoHandle};
    }
    Registers registers{kCreate, 0, kNormalFile, offset_of(name)};
    const bool created = call_dos(registers);
    return {opened_handle(created, registers)};
}

// AH=3Fh.
std::size_t read_bytes(InputFile file, unsigned char *bytes, std::size_t size) {
    Registers registers{kRead, handle_of(file.handle), static_cast<std::uint16_t>(size),
                        offset_of(bytes)};
    return call_dos(registers) ? registers.ax : 0;
}

// AH=40h. A write of zero bytes would truncate the file at the position, so none is made;
// a short count with carry clear is a full disk.
std::size_t write_bytes(OutputFile file, const unsigned char *bytes, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    Registers registers{kWrite, handle_of(file.handle), static_cast<std::uint16_t>(size),
                        offset_of(bytes)};
    return call_dos(registers) ? registers.ax : 0;
}

bool seek_to(InputFile file, FileOffset offset) {
    return offset >= 0 && seek(file, SeekOrigin::start, offset) == offset;
}

// A character device has no length and cannot be read from any position, whatever a seek on
// it reports.
FileOffset file_length(InputFile file) {
    return is_character_device(file) ? -1 : seek(file, SeekOrigin::end, 0);
}

// A file that does not exist cannot be the other, whatever its canonical name. One canonical
// name is one file; two different ones may still be one file through two drive letters.
bool same_file(const PathChar *path, const char *name) {
    std::uint16_t attributes = 0;
    if (!get_attributes(name, attributes) || !get_attributes(path, attributes)) {
        return false;
    }
    char path_name[kCanonicalNameSize] = {};
    char own_name[kCanonicalNameSize] = {};
    if (canonical_name(path, path_name) && canonical_name(name, own_name) &&
        texts_equal(path_name, own_name)) {
        return true;
    }
    return same_stamp_and_bytes(path, name);
}

bool close_file(InputFile file) {
    return close_handle(file.handle);
}

bool close_file(OutputFile file) {
    return close_handle(file.handle);
}

// AH=40h on handle 1, so that the console can be redirected.
void write_console_line(const char *text) {
    write_bytes(kStandardOutput, reinterpret_cast<const unsigned char *>(text), length_of(text));
    write_bytes(kStandardOutput, reinterpret_cast<const unsigned char *>(kConsoleLineEnd),
                sizeof kConsoleLineEnd - 1);
}

} // namespace bitloom::platform

// The compiler may call these for copies and clears even in a freestanding program; their
// parameters are the C library's.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
extern "C" void *memset(void *destination, int value, std::size_t size) {
    auto *bytes = static_cast<unsigned char *>(destination);
    for (std::size_t at = 0; at < size; ++at) {
        bytes[at] = static_cast<unsigned char>(value);
    }
    return destination;
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
extern "C" void *memcpy(void *destination, const void *source, std::size_t size) {
    auto *target = static_cast<unsigned char *>(destination);
    const auto *origin = static_cast<const unsigned char *>(source);
    for (std::size_t at = 0; at < size; ++at) {
        target[at] = origin[at];
    }
    return destination;
}
