// The platform layer for Windows, straight over the Win32 file calls: a file is a handle of
// its own, and nothing is buffered, so a write the system refuses shows in the call that made
// it (and one it fails to store later, at the close). Which file a handle or a name is,
// windows_identity.cpp tells.
#include "platform.hpp"

#include "hold_byte.hpp"

#include "bytes.hpp"
#include "windows_files.hpp"

#include <windows.h>

#include <shellapi.h>

namespace bitloom::platform {

namespace {

// A run keeps its two own files open for their hold, and at most two more at once: the bitmap and a
// file it is compared with, or the scratch file and the listing. The table leaves room to spare.
constexpr int kMaxOpenFiles = 8;
constexpr char kConsoleLineEnd[] = "\r\n";
// The largest transfer a single ReadFile or WriteFile is asked for.
constexpr DWORD kLargestTransfer = 1U << 30U;
// What a file is never written over with: Windows refuses to create over a hidden or a system
// file and to open a read-only one for writing, but wine creates over all three (over a
// read-only one where it runs as root).
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
// A file made new is never made through a link put in its place.
constexpr DWORD kNewFileFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;

HANDLE *file_table() {
    static HANDLE files[kMaxOpenFiles] = {};
    return files;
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

bool close_slot(int handle) {
    HANDLE file = handle_of(handle);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    file_table()[handle] = nullptr;
    return CloseHandle(file) != 0;
}

// A file position as the calls that take one at a time of their own want it.
OVERLAPPED position_of(std::uint64_t offset) {
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(offset);
    position.OffsetHigh = static_cast<DWORD>(offset >> kDwordBits);
    return position;
}

DWORD transfer_size(std::size_t size) {
    return size < kLargestTransfer ? static_cast<DWORD>(size) : kLargestTransfer;
}

// Moves up to `size` bytes, `step` making one call (ReadFile or WriteFile) for what is left once
// `done` are moved, as much of it as one call may take, and calling again until all are moved,
// the end of the file is met or a call fails. How many moved.
template <typename Step> std::size_t transfer(std::size_t size, Step step) {
    std::size_t done = 0;
    while (done < size) {
        DWORD count = 0;
        if (step(done, transfer_size(size - done), count) == 0 || count == 0) {
            break;
        }
        done += count;
    }
    return done;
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
// so that the run's own opens go through, never truncating. Where the name is not there and
// `create` says so, a new file is made, not through a link put in its place, with the right to
// remove it again; `created` then says so.
HANDLE open_for_hold(const char *name, bool create, bool &created) {
    constexpr DWORD kAccesses[] = {GENERIC_READ | GENERIC_WRITE, GENERIC_READ, GENERIC_WRITE};
    created = false;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (const DWORD access : kAccesses) {
        file = CreateFileA(name, access, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_ACCESS_DENIED) {
            break;
        }
    }
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND && create) {
        file = CreateFileA(name, GENERIC_READ | GENERIC_WRITE | DELETE, kShareAll, nullptr,
                           CREATE_NEW, kNewFileFlags, nullptr);
        created = file != INVALID_HANDLE_VALUE;
    }
    return file;
}

// Locks the hold's byte of an own file, without waiting, on a handle that stays open until the
// process ends: the lock belongs to that handle, so the run's own opens and closes of the name
// leave it alone. `file` is the held file's handle, or INVALID_HANDLE_VALUE. A device or a
// pipe of that name is not held: it is no file the run writes.
Hold hold(const char *name, bool create, HANDLE &file, bool &created) {
    file = open_for_hold(name, create, created);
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

void write_console(const char *text, std::size_t length) {
    HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD written = 0;
    static_cast<void>(WriteFile(console, text, static_cast<DWORD>(length), &written, nullptr));
}

} // namespace

HANDLE handle_of(int handle) {
    if (handle < 0 || handle >= kMaxOpenFiles) {
        return INVALID_HANDLE_VALUE;
    }
    HANDLE entry = file_table()[handle];
    return entry == nullptr ? INVALID_HANDLE_VALUE : entry;
}

// GetFileType tells a disk file from a device (NUL, CON), a pipe or a FIFO of the host,
// whatever the name said.
int take_disk_file(HANDLE file) {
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

// A position in OVERLAPPED reads at it, the handle being synchronous all the same.
std::size_t read_handle_at(HANDLE file, std::uint64_t offset, unsigned char *bytes,
                           std::size_t size) {
    return transfer(size, [&](std::size_t done, DWORD ask, DWORD &count) {
        OVERLAPPED position = position_of(offset + done);
        return ReadFile(file, bytes + done, ask, &count, &position);
    });
}

bool prepare_process() {
    return true;
}

// The C runtime's narrow argv has already lost what the ANSI code page cannot show; the
// wide command line still holds it. The array lives as long as the process.
const PathChar *first_argument(int /*argc*/, char * /*argv*/[]) {
    int count = 0;
    wchar_t **arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    return arguments != nullptr && count > 1 ? arguments[1] : nullptr;
}

InputFile open_for_reading(const PathChar *path) {
    return {take_disk_file(open_existing(path))};
}

InputFile open_for_reading(const char *name) {
    return {take_disk_file(open_existing(name))};
}

// A new file only, and not through a link put in its place; opened for reading too, to be read
// back through the same handle.
OutputFile create_for_writing(const char *name) {
    return {take_disk_file(CreateFileA(name, GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                       CREATE_NEW, kNewFileFlags, nullptr))};
}

OutputFile empty_for_writing(InputFile held) {
    HANDLE file = handle_of(held.handle);
    LARGE_INTEGER start{};
    if (file == INVALID_HANDLE_VALUE || !may_truncate(file) ||
        SetFilePointerEx(file, start, nullptr, FILE_BEGIN) == 0 || SetEndOfFile(file) == 0) {
        return {kNoHandle};
    }
    return {held.handle};
}

// The kept handle is a duplicate of the written one: one open file, whatever its name leads
// to by now.
bool close_keeping_for_reading(OutputFile file, InputFile &kept) {
    HANDLE duplicate = INVALID_HANDLE_VALUE;
    HANDLE process = GetCurrentProcess();
    const BOOL duplicated = DuplicateHandle(process, handle_of(file.handle), process, &duplicate, 0,
                                            FALSE, DUPLICATE_SAME_ACCESS);
    kept = {duplicated != 0 ? take_disk_file(duplicate) : kNoHandle};
    return close_slot(file.handle) && is_open(kept);
}

std::size_t read_at(InputFile file, FileOffset offset, unsigned char *bytes, std::size_t size) {
    HANDLE handle = handle_of(file.handle);
    if (handle == INVALID_HANDLE_VALUE || offset < 0) {
        return 0;
    }
    return read_handle_at(handle, static_cast<std::uint64_t>(offset), bytes, size);
}

std::size_t write_bytes(OutputFile file, const unsigned char *bytes, std::size_t size) {
    HANDLE handle = handle_of(file.handle);
    if (handle == INVALID_HANDLE_VALUE) {
        return 0;
    }
    return transfer(size, [&](std::size_t done, DWORD ask, DWORD &count) {
        return WriteFile(handle, bytes + done, ask, &count, nullptr);
    });
}

FileOffset file_length(InputFile file) {
    LARGE_INTEGER distance{};
    LARGE_INTEGER end{};
    if (SetFilePointerEx(handle_of(file.handle), distance, &end, FILE_END) == 0) {
        return -1;
    }
    return end.QuadPart;
}

// The hold's handles stay open until the run has written through them, or closes them as
// it ends: the system then lets go of the locks. Where both names are one file, the second lock
// meets the first; where a file system's locks do not show that, the handles' facts do.
bool hold_own_files(const char *listing, const char *scratch, HeldFiles &held) {
    HANDLE listing_file = INVALID_HANDLE_VALUE;
    HANDLE scratch_file = INVALID_HANDLE_VALUE;
    bool listing_created = false;
    bool scratch_created = false;
    const bool refused = hold(listing, true, listing_file, listing_created) == Hold::refused ||
                         hold(scratch, false, scratch_file, scratch_created) == Hold::refused;
    held = {{take_disk_file(listing_file)}, {take_disk_file(scratch_file)}, listing_created};
    if (refused) {
        remove_created_listing(listing, held);
    }
    return !refused;
}

// Removed through the handle that made it, whatever its name leads to by now: the system
// removes it as the handle is closed, which the run does before it ends, rather than at the
// process's end, which wine's server would see only after the run has returned.
void remove_created_listing(const char * /*listing*/, const HeldFiles &held) {
    HANDLE file = handle_of(held.listing.handle);
    FILE_STANDARD_INFO sizes{};
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    if (held.listing_created && file != INVALID_HANDLE_VALUE &&
        GetFileInformationByHandleEx(file, FileStandardInfo, &sizes, sizeof sizes) != 0 &&
        sizes.EndOfFile.QuadPart == 0) {
        static_cast<void>(SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                                     sizeof disposition));
    }
}

// A write that meets a full disk comes back short here.
bool has_room_for(PlannedFile /*first*/, PlannedFile /*second*/) {
    return true;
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
    write_console(text, text_length(text));
    write_console(kConsoleLineEnd, sizeof kConsoleLineEnd - 1);
}

} // namespace bitloom::platform
