// What Windows shows of a file, asked of an open handle: its volume serial number and file ID
// as its key, its type and length, and its last-write time and length as its version, which
// tells whether an open file has been written to since it was last looked at. A path's drive
// letter, its extension or the link it passes through say nothing about which file it names.
#include "windows_files.hpp"

#include "bytes.hpp"

namespace bitloom::platform {

namespace {

// Which call told a file's key (FileKey::kind): none, the 128-bit file ID of Windows 8 and
// later, or the older 64-bit file index. The two are not comparable with each other (their
// volume serials differ in width), and which one a handle answers depends on its file system.
constexpr std::uint8_t kNoCall = 0;
constexpr std::uint8_t kFileIdCall = 1;
constexpr std::uint8_t kFileIndexCall = 2;
constexpr FileKey kNoKey{0, 0, 0, kNoCall};
constexpr FileFacts kUnknownFacts{Presence::unknown, false, false, false, {0, 0, 0, 0}, -1};
constexpr FileFacts kAbsentFacts{Presence::absent, false, false, false, {0, 0, 0, 0}, -1};

// A handle that asks for nothing but the file's attributes, so that a file open elsewhere,
// even without sharing, or a directory can still be looked at.
HANDLE handle_for_identity(const char *name) {
    return CreateFileA(name, FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The serial number of the file's volume (0 where the system gives none, as wine does for a
// file it opened for a shell's redirection) and its file ID, a file index in the low half and
// nothing in the high one.
FileKey file_id_of(HANDLE file) {
    FILE_ID_INFO info{};
    if (GetFileInformationByHandleEx(file, FileIdInfo, &info, sizeof info) == 0) {
        return kNoKey;
    }
    const unsigned char *file_id = info.FileId.Identifier;
    return {info.VolumeSerialNumber, qword_at(file_id), qword_at(file_id + sizeof(std::uint64_t)),
            kFileIdCall};
}

FileKey file_index_of(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION legacy{};
    if (GetFileInformationByHandle(file, &legacy) == 0) {
        return kNoKey;
    }
    return {legacy.dwVolumeSerialNumber, qword_of(legacy.nFileIndexHigh, legacy.nFileIndexLow), 0,
            kFileIndexCall};
}

// The file ID where the file system gives one, else the file index. Two files on one file
// system answer the same call; the two are not comparable with each other, their volume
// serials differing in width, so each key says which call gave it.
FileKey key_of(HANDLE file) {
    const FileKey key = file_id_of(file);
    return key.kind != kNoCall ? key : file_index_of(file);
}

// A file ID of zero is what a file system gives when it has none: no key. A volume serial of 0
// (wine's for a file on a mount of its own, or for a shell's redirection) names no one volume.
// A device or a pipe of the host has a key under wine, and no length. `on_disk` says whether
// the handle is known to be a disk file's already: under wine, asking its type once more
// reads the file's first bytes, which the tests that hold a run in its reads count.
FileFacts facts_from(const FileKey &key, HANDLE file, bool on_disk) {
    FILE_STANDARD_INFO sizes{};
    const bool disk =
        (on_disk || GetFileType(file) == FILE_TYPE_DISK) &&
        GetFileInformationByHandleEx(file, FileStandardInfo, &sizes, sizeof sizes) != 0;
    const bool keyed = key.kind != kNoCall && (key.low != 0 || key.high != 0);
    return {Presence::present,
            disk && sizes.Directory == 0,
            keyed,
            key.volume != 0,
            key,
            disk ? static_cast<FileOffset>(sizes.EndOfFile.QuadPart) : -1};
}

FileVersion version_from(const FILE_BASIC_INFO &times, const FILE_STANDARD_INFO &sizes) {
    return {true, static_cast<std::uint64_t>(times.LastWriteTime.QuadPart),
            static_cast<std::uint64_t>(sizes.EndOfFile.QuadPart)};
}

bool same_version(const FileVersion &first, const FileVersion &second) {
    return first.known && second.known && first.written == second.written &&
           first.length == second.length;
}

// A name that cannot be opened because nothing of that name exists is not there, unless the
// name is itself there, as a link that leads nowhere yet: creating the name would create its
// target, which may be any file. GetFileAttributes looks at the link, not its target. Any
// other failure leaves the question open.
FileFacts facts_of_missing(const char *name) {
    const DWORD error = GetLastError();
    if ((error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) &&
        GetFileAttributesA(name) == INVALID_FILE_ATTRIBUTES) {
        return kAbsentFacts;
    }
    return kUnknownFacts;
}

// The name the system keeps for an open file, as a path with its drive.
const PathChar *name_of_handle(HANDLE file, NameBuffer &buffer) {
    const DWORD length = GetFinalPathNameByHandleW(file, buffer, kNameSize, FILE_NAME_NORMALIZED);
    return length > 0 && length < kNameSize ? &buffer[0] : nullptr;
}

HANDLE standard_output() {
    return GetStdHandle(STD_OUTPUT_HANDLE);
}

} // namespace

bool disk_file_info(HANDLE file, BY_HANDLE_FILE_INFORMATION &info) {
    return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) != 0 &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

FileFacts facts_of(InputFile file) {
    HANDLE handle = handle_of(file.handle);
    // The table holds nothing but disk files.
    return handle == INVALID_HANDLE_VALUE ? kUnknownFacts
                                          : facts_from(key_of(handle), handle, true);
}

FileFacts facts_of_name(const char *name) {
    HANDLE file = handle_for_identity(name);
    if (file == INVALID_HANDLE_VALUE) {
        return facts_of_missing(name);
    }
    const FileFacts facts = facts_from(key_of(file), file, false);
    CloseHandle(file);
    return facts;
}

// The path as the user gave it: Windows' own file systems give every spelling of a name one
// key, and wine names a host file by the path it was given, reading the file's first bytes
// once more each time it is asked for a name, which the tests that hold a run in its reads
// count.
const PathChar *opened_name(InputFile /*file*/, const PathChar *path, NameBuffer & /*buffer*/) {
    return path;
}

// Asked of FileBasicInfo and FileStandardInfo rather than GetFileInformationByHandle, which
// under wine reads the first bytes of the file each time: the bitmap is read by its copy alone.
FileVersion version_of(InputFile file) {
    HANDLE handle = handle_of(file.handle);
    FILE_BASIC_INFO times{};
    FILE_STANDARD_INFO sizes{};
    if (handle == INVALID_HANDLE_VALUE ||
        GetFileInformationByHandleEx(handle, FileBasicInfo, &times, sizeof times) == 0 ||
        GetFileInformationByHandleEx(handle, FileStandardInfo, &sizes, sizeof sizes) == 0) {
        return {false, 0, 0};
    }
    return version_from(times, sizes);
}

bool unchanged_since(InputFile file, const FileVersion &before) {
    return same_version(before, version_of(file));
}

// Only a disk file can be one of the program's files; a console, a pipe or NUL cannot. A disk
// file whose key cannot be had is kept as a file without one: the comparison then refuses
// rather than guesses.
Console console_at_start() {
    HANDLE output = standard_output();
    if (output == INVALID_HANDLE_VALUE || output == nullptr ||
        GetFileType(output) != FILE_TYPE_DISK) {
        return {false, kNoKey};
    }
    return {true, key_of(output)};
}

// Standard output stays the same open file for the whole run: its key is the one it had at the
// start, its length the one it has by now.
FileFacts console_facts(const Console &console) {
    return facts_from(console.identity, standard_output(), false);
}

// The file of standard output opened again for reading, whatever the handle may do: the same
// file, never a second look-up of a name.
InputFile open_console_for_reading() {
    return {take_disk_file(ReOpenFile(standard_output(), GENERIC_READ, kShareAll, 0))};
}

const PathChar *console_name(NameBuffer &buffer) {
    return name_of_handle(standard_output(), buffer);
}

} // namespace bitloom::platform
