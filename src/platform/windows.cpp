// The platform layer for Windows, straight over the Win32 file calls: a file is a handle of
// its own, nothing is buffered, so a write the system refuses shows in the call that made it
// (and one it fails to store later, at the close), and a file's identity is its volume serial
// number and file ID, asked of the open handle. A
// path's drive letter, its extension or the link it passes through say nothing about which
// file it names.
#include "platform.hpp"

#include <algorithm>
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

// The file IDs decide; the volume serials only where both are known, since a file ID is
// unique only on its volume. Identities from different calls, or a file ID of zero, which a
// file system gives when it has none, tell nothing.
Sameness compare(const Identity &first, const Identity &second) {
    if (first.method == Method::none || first.method != second.method || is_zero(first) ||
        is_zero(second)) {
        return Sameness::unknown;
    }
    for (std::size_t word = 0; word < kIdWords; ++word) {
        if (first.id[word] != second.id[word]) {
            return Sameness::different;
        }
    }
    const bool volumes_differ =
        first.volume != 0 && second.volume != 0 && first.volume != second.volume;
    return volumes_differ ? Sameness::different : Sameness::same;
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

// Whether the file `name` is the one of identity `known`. A name that does not exist is
// another file; one that cannot be opened for its identity leaves the question open.
Sameness compare_with_name(const Identity &known, const char *name) {
    HANDLE file = handle_for_identity(name);
    if (file == INVALID_HANDLE_VALUE) {
        return sameness_of_missing(name);
    }
    const Sameness sameness = compare(known, identity_like(file, known));
    CloseHandle(file);
    return sameness;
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

// CREATE_ALWAYS truncates a file and refuses a directory, and a hidden or system file as
// well; a device or a pipe opens, and is then refused by its type.
OutputFile create_for_writing(const char *name) {
    return {table_slot(CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr))};
}

std::size_t read_bytes(InputFile file, unsigned char *bytes, std::size_t size) {
    HANDLE handle = handle_of(file.handle);
    std::size_t done = 0;
    while (handle != INVALID_HANDLE_VALUE && done < size) {
        DWORD count = 0;
        if (ReadFile(handle, bytes + done, transfer_size(size - done), &count, nullptr) == 0 ||
            count == 0) {
            break;
        }
        done += count;
    }
    return done;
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

bool seek_to(InputFile file, FileOffset offset) {
    LARGE_INTEGER distance{};
    distance.QuadPart = offset;
    LARGE_INTEGER position{};
    return offset >= 0 &&
           SetFilePointerEx(handle_of(file.handle), distance, &position, FILE_BEGIN) != 0 &&
           position.QuadPart == offset;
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
    return compare_with_name(identity_of(handle_of(opened.handle)), name);
}

Sameness same_own_files(const char *first, const char *second) {
    HANDLE file = handle_for_identity(first);
    if (file == INVALID_HANDLE_VALUE) {
        return sameness_of_missing(first);
    }
    const Identity identity = identity_of(file);
    CloseHandle(file);
    return compare_with_name(identity, second);
}

// PLACEHOLDER: locks next.
bool hold_own_files(const char * /*listing*/, const char * /*scratch*/) {
    return true;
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

Sameness console_is(const Console &console, const char *name) {
    if (!console.is_file) {
        return Sameness::different;
    }
    const std::uint32_t(&words)[kConsoleIdentityWords] = console.identity;
    const Identity known{static_cast<Method>(words[0]),
                         std::uint64_t{words[2]} << kWordBits | words[1],
                         {words[3], words[4], words[5], words[6]}};
    return compare_with_name(known, name);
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
