// The platform layer for Windows, straight over the Win32 file calls: a file is a handle of
// its own, nothing is buffered, so a write the system refuses shows in the call that made it
// (and one it fails to store later, at the close), and a file's identity is its volume serial
// number and file ID, asked of the open handle, with its length, time and bytes where one file
// ID shows on two volumes or on one of no known serial, as wine shows a host file. A path's
// drive letter, its extension or the link it passes through say nothing about which file it
// names.
#include "platform.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>

#include <windows.h>

#include <shellapi.h>

namespace bitloom::platform {

namespace {

// A run holds at most two files open at once, and looks at a third for its identity; the
// table leaves room to spare.
constexpr int kMaxOpenFiles = 8;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr unsigned kWordBits = 32;
constexpr unsigned kBitsPerByte = 8;
constexpr std::size_t kFileIdBytes = 16;
constexpr std::size_t kIdWords = kFileIdBytes / sizeof(std::uint32_t);
constexpr char kConsoleLineEnd[] = "\r\n";
// The largest transfer a single ReadFile or WriteFile is asked for.
constexpr DWORD kLargestTransfer = 1U << 30U;
// How many bytes two files are compared by at a time.
constexpr DWORD kCompareChunk = 4096;
// What a file is never written over with: Windows refuses to create over a hidden or a system
// file and to open a read-only one for writing, but wine creates over all three (over a
// read-only one where it runs as root).
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
// The one byte a run locks in each of its own files to hold it: far beyond the end of any
// file, since Windows checks every read and write against the locks of all other handles, the
// run's own included.
constexpr std::uint64_t kHoldOffset = std::uint64_t{1} << 62U;

HANDLE *file_table() {
    static HANDLE files[kMaxOpenFiles] = {};
    return files;
}

HANDLE handle_of(int handle) {
    if (handle < 0 || handle >= kMaxOpenFiles) {
        return INVALID_HANDLE_VALUE;
    }
    HANDLE entry = file_table()[handle];
    return entry == nullptr ? INVALID_HANDLE_VALUE : entry;
}

// A slot in the table for a handle of a regular file on a disk, or kNoHandle (and the handle
// closed). GetFileType tells a disk file from a device (NUL, CON), a pipe or a FIFO of the
// host, whatever the name said.
int table_slot(HANDLE file) {
    if (file == INVALID_HANDLE_VALUE) {
        return kNoHandle;
    }
    if (GetFileType(file) == FILE_TYPE_DISK) {
        for (int slot = 0; slot < kMaxOpenFiles; ++slot) {
            if (file_table()[slot] == nullptr) {
                file_table()[slot] = file;
                return slot;
            }
        }
    }
    CloseHandle(file);
    return kNoHandle;
}

// Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open at all.
HANDLE open_existing(const wchar_t *path) {
    return CreateFileW(path, GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// The program's own names are plain ASCII, the same in every code page.
HANDLE open_existing(const char *name) {
    return CreateFileA(name, GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// A handle that asks for nothing but the file's attributes, so that a file open elsewhere,
// even without sharing, or a directory can still be identified.
HANDLE handle_for_identity(const char *name) {
    return CreateFileA(name, FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool close_slot(int handle) {
    HANDLE file = handle_of(handle);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    file_table()[handle] = nullptr;
    return CloseHandle(file) != 0;
}

// Which call gave an identity: the 128-bit file ID of Windows 8 and later, or the older
// 64-bit file index. The two are not comparable with each other (their volume serials differ
// in width), and which one a handle answers depends on its file system, so an identity is
// only ever compared with one from the same call.
enum class Method : std::uint32_t { none, file_id, file_index };

// A file's identity: the serial number of its volume (0 where the system gives none, as wine
// does for a file it opened for a shell's redirection) and its file ID.
struct Identity {
    Method method;
    std::uint64_t volume;
    std::uint32_t id[kIdWords];
};

std::uint32_t word_at(const unsigned char *bytes) {
    std::uint32_t word = 0;
    for (std::size_t at = sizeof word; at > 0; --at) {
        word = word << kBitsPerByte | bytes[at - 1];
    }
    return word;
}

Identity file_id_of(HANDLE file) {
    Identity identity{Method::none, 0, {}};
    FILE_ID_INFO info{};
    if (GetFileInformationByHandleEx(file, FileIdInfo, &info, sizeof info) != 0) {
        identity.method = Method::file_id;
        identity.volume = info.VolumeSerialNumber;
        for (std::size_t word = 0; word < kIdWords; ++word) {
            identity.id[word] = word_at(info.FileId.Identifier + sizeof(std::uint32_t) * word);
        }
    }
    return identity;
}

Identity file_index_of(HANDLE file) {
    Identity identity{Method::none, 0, {}};
    BY_HANDLE_FILE_INFORMATION legacy{};
    if (GetFileInformationByHandle(file, &legacy) != 0) {
        identity.method = Method::file_index;
        identity.volume = legacy.dwVolumeSerialNumber;
        identity.id[0] = legacy.nFileIndexLow;
        identity.id[1] = legacy.nFileIndexHigh;
    }
    return identity;
}

// The file ID where the file system gives one, else the file index.
Identity identity_of(HANDLE file) {
    const Identity identity = file_id_of(file);
    return identity.method != Method::none ? identity : file_index_of(file);
}

// An identity of `file` from the same call as `known`, so that the two can be compared.
Identity identity_like(HANDLE file, const Identity &known) {
    switch (known.method) {
    case Method::file_id:
        return file_id_of(file);
    case Method::file_index:
        return file_index_of(file);
    case Method::none:
        break;
    }
    return {Method::none, 0, {}};
}

bool is_zero(const Identity &identity) {
    return std::all_of(std::begin(identity.id), std::end(identity.id),
                       [](std::uint32_t word) { return word == 0; });
}

// A file position as the calls that take one at a time of their own want it.
OVERLAPPED position_of(std::uint64_t offset) {
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(offset);
    position.OffsetHigh = static_cast<DWORD>(offset >> kWordBits);
    return position;
}

// Reads up to `size` bytes at `offset`, on until the end or a failure.
DWORD read_at(HANDLE file, std::uint64_t offset, unsigned char *bytes, DWORD size) {
    DWORD done = 0;
    while (done < size) {
        OVERLAPPED position = position_of(offset + done);
        DWORD count = 0;
        if (ReadFile(file, bytes + done, size - done, &count, &position) == 0 || count == 0) {
            break;
        }
        done += count;
    }
    return done;
}

// Whether two files open for reading, of `length` bytes each, hold the same bytes: unknown
// when either cannot be read whole.
Sameness same_bytes(HANDLE first, HANDLE second, std::uint64_t length) {
    unsigned char first_bytes[kCompareChunk];
    unsigned char second_bytes[kCompareChunk];
    for (std::uint64_t at = 0; at < length;) {
        const std::uint64_t left = length - at;
        const DWORD count = left < kCompareChunk ? static_cast<DWORD>(left) : kCompareChunk;
        if (read_at(first, at, first_bytes, count) != count ||
            read_at(second, at, second_bytes, count) != count) {
            return Sameness::unknown;
        }
        if (std::memcmp(first_bytes, second_bytes, count) != 0) {
            return Sameness::different;
        }
        at += count;
    }
    return Sameness::same;
}

// The file of an open handle opened again for reading, whatever the handle may do: the same
// file, never a second look-up of a name. INVALID_HANDLE_VALUE where it may not be read.
HANDLE reopen_for_reading(HANDLE file) {
    return ReOpenFile(file, GENERIC_READ, kShareAll, 0);
}

void close_if_open(HANDLE file) {
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
    }
}

Sameness same_bytes_of(HANDLE first, HANDLE second, std::uint64_t length) {
    HANDLE first_reader = reopen_for_reading(first);
    HANDLE second_reader = reopen_for_reading(second);
    Sameness sameness = Sameness::unknown;
    if (first_reader != INVALID_HANDLE_VALUE && second_reader != INVALID_HANDLE_VALUE) {
        sameness = same_bytes(first_reader, second_reader, length);
    }
    close_if_open(first_reader);
    close_if_open(second_reader);
    return sameness;
}

std::uint64_t length_of(const BY_HANDLE_FILE_INFORMATION &info) {
    return std::uint64_t{info.nFileSizeHigh} << kWordBits | info.nFileSizeLow;
}

// What GetFileInformationByHandle tells of an open file on a disk that is no folder. False
// for anything else, or where it cannot be asked.
bool disk_file_info(HANDLE file, BY_HANDLE_FILE_INFORMATION &info) {
    return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) != 0 &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Whether two open files that have one file ID, but not on one known volume, are one file: a
// length or a last-write time that differs makes two, and failing that their bytes decide.
// Files that agree in every byte, or cannot be looked at or read to tell, are taken as one.
Sameness same_contents(HANDLE first, HANDLE second) {
    BY_HANDLE_FILE_INFORMATION first_info{};
    BY_HANDLE_FILE_INFORMATION second_info{};
    if (!disk_file_info(first, first_info) || !disk_file_info(second, second_info)) {
        return Sameness::unknown;
    }
    if (length_of(first_info) != length_of(second_info) ||
        CompareFileTime(&first_info.ftLastWriteTime, &second_info.ftLastWriteTime) != 0) {
        return Sameness::different;
    }
    return same_bytes_of(first, second, length_of(first_info));
}

// Whether the open files `first` and `second`, of identities `known` and `found`, are one. Two
// file IDs that differ make two files. One file ID makes one file only on one volume, known by
// its serial; on two volumes it proves nothing either way, since wine gives every drive letter a
// serial of its own, so that one host file reached through two letters shows two, and a serial
// of 0 (wine's for a file on a mount of its own, or for a shell's redirection) says nothing of
// the volume. There only the files themselves tell. Identities from different calls, or a file
// ID of zero, which a file system gives when it has none, tell nothing.
Sameness compare(const Identity &known, HANDLE first, const Identity &found, HANDLE second) {
    if (known.method == Method::none || known.method != found.method || is_zero(known) ||
        is_zero(found)) {
        return Sameness::unknown;
    }
    for (std::size_t word = 0; word < kIdWords; ++word) {
        if (known.id[word] != found.id[word]) {
            return Sameness::different;
        }
    }
    const bool one_volume = known.volume != 0 && known.volume == found.volume;
    return one_volume ? Sameness::same : same_contents(first, second);
}

// A name that cannot be opened because nothing of that name exists is another file, unless
// the name is itself there, as a link that leads nowhere yet: creating the name would create
// its target, which may be any file. GetFileAttributes looks at the link, not its target. Any
// other failure leaves the question open.
Sameness sameness_of_missing(const char *name) {
    const DWORD error = GetLastError();
    if ((error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) &&
        GetFileAttributesA(name) == INVALID_FILE_ATTRIBUTES) {
        return Sameness::different;
    }
    return Sameness::unknown;
}

// Whether the file `name` is the one of identity `known`, open as `file`. A name that does not
// exist is another file; one that cannot be opened for its identity leaves the question open.
Sameness compare_with_name(const Identity &known, HANDLE file, const char *name) {
    HANDLE other = handle_for_identity(name);
    if (other == INVALID_HANDLE_VALUE) {
        return sameness_of_missing(name);
    }
    const Sameness sameness = compare(known, file, identity_like(other, known), other);
    CloseHandle(other);
    return sameness;
}

// Whether two open handles are handles of one file.
Sameness compare_open(HANDLE first, HANDLE second) {
    const Identity known = identity_of(first);
    return compare(known, first, identity_like(second, known), second);
}

// What became of one own file's hold.
enum class Hold { held, not_held, refused };

// The errors of an open that say this run could not use the file at all, so that it needs no
// hold and the run fails at its own step: a folder, a file it may not open or that another
// program keeps to itself, one that is not there, or a name that cannot be made. Any other (no
// handle free, no memory) leaves the run unable to tell.
bool is_unusable(DWORD error) {
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_CANT_RESOLVE_FILENAME:
    case ERROR_DISK_FULL:
        return true;
    default:
        return false;
    }
}

// Opens an own file for its hold, in the widest access the user has to it, sharing everything
// so that the run's own opens go through, never truncating.
HANDLE open_for_hold(const char *name, DWORD creation) {
    constexpr DWORD kAccesses[] = {GENERIC_READ | GENERIC_WRITE, GENERIC_READ, GENERIC_WRITE};
    HANDLE file = INVALID_HANDLE_VALUE;
    for (const DWORD access : kAccesses) {
        file =
            CreateFileA(name, access, kShareAll, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_ACCESS_DENIED) {
            break;
        }
    }
    return file;
}

// Locks the hold's byte of an own file, without waiting, on a handle that stays open until the
// process ends: the lock belongs to that handle, so the run's own opens and closes of the name
// leave it alone. `file` is the held file's handle, or INVALID_HANDLE_VALUE. A device or a
// pipe of that name is not held: it is no file the run writes.
Hold hold(const char *name, DWORD creation, HANDLE &file) {
    file = open_for_hold(name, creation);
    if (file == INVALID_HANDLE_VALUE) {
        return is_unusable(GetLastError()) ? Hold::not_held : Hold::refused;
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
        return Hold::not_held;
    }
    OVERLAPPED position = position_of(kHoldOffset);
    const BOOL locked =
        LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &position);
    return locked != 0 ? Hold::held : Hold::refused;
}

// Whether an open file may be emptied: a file on a disk, no folder, with none of the
// attributes that keep a file.
bool may_truncate(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    return disk_file_info(file, info) && (info.dwFileAttributes & kKeptAttributes) == 0;
}

DWORD transfer_size(std::size_t size) {
    return size < kLargestTransfer ? static_cast<DWORD>(size) : kLargestTransfer;
}

void write_console(const char *text, std::size_t length) {
    HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD written = 0;
    static_cast<void>(WriteFile(console, text, static_cast<DWORD>(length), &written, nullptr));
}

} // namespace

void prepare_process() {}

// The C runtime's narrow argv has already lost what the ANSI code page cannot show; the
// wide command line still holds it. The array lives as long as the process.
const PathChar *first_argument(int /*argc*/, char * /*argv*/[]) {
    int count = 0;
    wchar_t **arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    return arguments != nullptr && count > 1 ? arguments[1] : nullptr;
}

InputFile open_path_for_reading(const PathChar *path) {
    return {table_slot(open_existing(path))};
}

InputFile open_for_reading(const char *name) {
    return {table_slot(open_existing(name))};
}

// Opened without truncating, so that the file's type and attributes are those of the file
// opened, and truncated once it is known to be one that may be written over: a folder does not
// open, and a device, a pipe, or a read-only, hidden or system file counts as a create that
// failed, on Windows and under wine alike (wine's CREATE_ALWAYS would truncate the last three).
OutputFile create_for_writing(const char *name) {
    HANDLE file = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {kNoHandle};
    }
    if (!may_truncate(file) || SetEndOfFile(file) == 0) {
        CloseHandle(file);
        return {kNoHandle};
    }
    return {table_slot(file)};
}

std::size_t read_at(InputFile file, FileOffset offset, unsigned char *bytes, std::size_t size) {
    HANDLE handle = handle_of(file.handle);
    if (handle == INVALID_HANDLE_VALUE || offset < 0) {
        return 0;
    }
    return read_at(handle, static_cast<std::uint64_t>(offset), bytes, transfer_size(size));
}

std::size_t write_bytes(OutputFile file, const unsigned char *bytes, std::size_t size) {
    HANDLE handle = handle_of(file.handle);
    std::size_t done = 0;
    while (handle != INVALID_HANDLE_VALUE && done < size) {
        DWORD count = 0;
        if (WriteFile(handle, bytes + done, transfer_size(size - done), &count, nullptr) == 0 ||
            count == 0) {
            break;
        }
        done += count;
    }
    return done;
}

FileOffset file_length(InputFile file) {
    LARGE_INTEGER distance{};
    LARGE_INTEGER end{};
    if (SetFilePointerEx(handle_of(file.handle), distance, &end, FILE_END) == 0) {
        return -1;
    }
    return end.QuadPart;
}

Sameness same_file(InputFile opened, const PathChar * /*path*/, const char *name) {
    HANDLE file = handle_of(opened.handle);
    return compare_with_name(identity_of(file), file, name);
}

Sameness same_own_files(const char *first, const char *second) {
    HANDLE file = handle_for_identity(first);
    if (file == INVALID_HANDLE_VALUE) {
        return sameness_of_missing(first);
    }
    const Sameness sameness = compare_with_name(identity_of(file), file, second);
    CloseHandle(file);
    return sameness;
}

// The hold's handles are never closed: the system closes them, and lets go of the locks, when
// the process ends. Where both names are one file, the second lock meets the first; where a
// file system's locks do not show that, the handles' identities do.
bool hold_own_files(const char *listing, const char *scratch) {
    HANDLE listing_file = INVALID_HANDLE_VALUE;
    HANDLE scratch_file = INVALID_HANDLE_VALUE;
    if (hold(listing, OPEN_ALWAYS, listing_file) == Hold::refused ||
        hold(scratch, OPEN_EXISTING, scratch_file) == Hold::refused) {
        return false;
    }
    return listing_file == INVALID_HANDLE_VALUE || scratch_file == INVALID_HANDLE_VALUE ||
           compare_open(listing_file, scratch_file) == Sameness::different;
}

// A write that meets a full disk comes back short here.
bool has_room_for(PlannedFile /*first*/, PlannedFile /*second*/) {
    return true;
}

// Only a disk file can be one of the program's files; a console, a pipe or NUL cannot.
Console console_at_start() {
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == INVALID_HANDLE_VALUE || output == nullptr ||
        GetFileType(output) != FILE_TYPE_DISK) {
        return {false, {}};
    }
    const Identity identity = identity_of(output);
    // A disk file whose identity cannot be had is kept as a file of unknown identity: the
    // comparison then refuses rather than guesses.
    return {true,
            {static_cast<std::uint32_t>(identity.method),
             static_cast<std::uint32_t>(identity.volume),
             static_cast<std::uint32_t>(identity.volume >> kWordBits), identity.id[0],
             identity.id[1], identity.id[2], identity.id[3]}};
}

// Standard output stays the same open file for the whole run, so where only the files
// themselves can tell, it is looked at as it is by then.
Sameness console_is(const Console &console, const char *name) {
    if (!console.is_file) {
        return Sameness::different;
    }
    const std::uint32_t(&words)[kConsoleIdentityWords] = console.identity;
    const Identity known{static_cast<Method>(words[0]),
                         std::uint64_t{words[2]} << kWordBits | words[1],
                         {words[3], words[4], words[5], words[6]}};
    return compare_with_name(known, GetStdHandle(STD_OUTPUT_HANDLE), name);
}

bool close_file(InputFile file) {
    return close_slot(file.handle);
}

bool close_file(OutputFile file) {
    return close_slot(file.handle);
}

// A console that cannot be written leaves nobody to tell, so its failures are not reported.
// The line end is written as the two bytes a Windows console and file expect.
void write_console_line(const char *text) {
    std::size_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    write_console(text, length);
    write_console(kConsoleLineEnd, sizeof kConsoleLineEnd - 1);
}

} // namespace bitloom::platform
