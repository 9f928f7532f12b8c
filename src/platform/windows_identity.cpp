// The identities of files on Windows: a file's identity is its volume serial number and file
// ID, asked of the open handle, with its version (its length and last-write time) and bytes
// where one file ID shows on two volumes or on one of no known serial, as wine shows a host
// file. The version alone tells whether an open file has been written to since it was last
// looked at. A path's drive letter, its
// extension or the link it passes through say nothing about which file it names.
#include "windows_files.hpp"

#include "bytes.hpp"

#include <cstring>

namespace bitloom::platform {

namespace {

// How many bytes two files are compared by at a time.
constexpr DWORD kCompareChunk = 4096;
constexpr FileIdentity kNoIdentity{IdentityCall::none, 0, 0, 0};

// A handle that asks for nothing but the file's attributes, so that a file open elsewhere,
// even without sharing, or a directory can still be identified.
HANDLE handle_for_identity(const char *name) {
    return CreateFileA(name, FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

FileIdentity file_id_of(HANDLE file) {
    FILE_ID_INFO info{};
    if (GetFileInformationByHandleEx(file, FileIdInfo, &info, sizeof info) == 0) {
        return kNoIdentity;
    }
    const unsigned char *file_id = info.FileId.Identifier;
    return {IdentityCall::file_id, info.VolumeSerialNumber, qword_at(file_id),
            qword_at(file_id + sizeof(std::uint64_t))};
}

FileIdentity file_index_of(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION legacy{};
    if (GetFileInformationByHandle(file, &legacy) == 0) {
        return kNoIdentity;
    }
    return {IdentityCall::file_index, legacy.dwVolumeSerialNumber,
            qword_of(legacy.nFileIndexHigh, legacy.nFileIndexLow), 0};
}

// The file ID where the file system gives one, else the file index.
FileIdentity identity_of(HANDLE file) {
    const FileIdentity identity = file_id_of(file);
    return identity.call != IdentityCall::none ? identity : file_index_of(file);
}

// An identity of `file` from the same call as `known`, so that the two can be compared.
FileIdentity identity_like(HANDLE file, const FileIdentity &known) {
    switch (known.call) {
    case IdentityCall::file_id:
        return file_id_of(file);
    case IdentityCall::file_index:
        return file_index_of(file);
    case IdentityCall::none:
        break;
    }
    return kNoIdentity;
}

bool is_zero(const FileIdentity &identity) {
    return identity.id_low == 0 && identity.id_high == 0;
}

// Whether two files open for reading, of `length` bytes each, hold the same bytes: unknown
// when either cannot be read whole.
Sameness same_bytes(HANDLE first, HANDLE second, std::uint64_t length) {
    unsigned char first_bytes[kCompareChunk];
    unsigned char second_bytes[kCompareChunk];
    for (std::uint64_t at = 0; at < length;) {
        const std::uint64_t left = length - at;
        const DWORD count = left < kCompareChunk ? static_cast<DWORD>(left) : kCompareChunk;
        if (read_handle_at(first, at, first_bytes, count) != count ||
            read_handle_at(second, at, second_bytes, count) != count) {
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

FileVersion version_from(const BY_HANDLE_FILE_INFORMATION &info) {
    const FILETIME &written = info.ftLastWriteTime;
    return {true, qword_of(written.dwHighDateTime, written.dwLowDateTime),
            qword_of(info.nFileSizeHigh, info.nFileSizeLow)};
}

bool same_version(const FileVersion &first, const FileVersion &second) {
    return first.known && second.known && first.written == second.written &&
           first.length == second.length;
}

// Whether two open files that have one file ID, but not on one known volume, are one file: a
// version (a length or a last-write time) that differs makes two, and failing that their bytes
// decide. Files that agree in every byte, or cannot be looked at or read to tell, are taken as
// one.
Sameness same_contents(HANDLE first, HANDLE second) {
    BY_HANDLE_FILE_INFORMATION first_info{};
    BY_HANDLE_FILE_INFORMATION second_info{};
    if (!disk_file_info(first, first_info) || !disk_file_info(second, second_info)) {
        return Sameness::unknown;
    }
    const FileVersion first_version = version_from(first_info);
    if (!same_version(first_version, version_from(second_info))) {
        return Sameness::different;
    }
    return same_bytes_of(first, second, first_version.length);
}

// Whether the open files `first` and `second`, of identities `known` and `found`, are one. Two
// file IDs that differ make two files. One file ID makes one file only on one volume, known by
// its serial; on two volumes it proves nothing either way, since wine gives every drive letter a
// serial of its own, so that one host file reached through two letters shows two, and a serial
// of 0 (wine's for a file on a mount of its own, or for a shell's redirection) says nothing of
// the volume. There only the files themselves tell. Identities from different calls, or a file
// ID of zero, which a file system gives when it has none, tell nothing.
Sameness compare(const FileIdentity &known, HANDLE first, const FileIdentity &found,
                 HANDLE second) {
    if (known.call == IdentityCall::none || known.call != found.call || is_zero(known) ||
        is_zero(found)) {
        return Sameness::unknown;
    }
    if (known.id_low != found.id_low || known.id_high != found.id_high) {
        return Sameness::different;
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
Sameness compare_with_name(const FileIdentity &known, HANDLE file, const char *name) {
    HANDLE other = handle_for_identity(name);
    if (other == INVALID_HANDLE_VALUE) {
        return sameness_of_missing(name);
    }
    const Sameness sameness = compare(known, file, identity_like(other, known), other);
    CloseHandle(other);
    return sameness;
}

} // namespace

bool disk_file_info(HANDLE file, BY_HANDLE_FILE_INFORMATION &info) {
    return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) != 0 &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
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
    return {true, static_cast<std::uint64_t>(times.LastWriteTime.QuadPart),
            static_cast<std::uint64_t>(sizes.EndOfFile.QuadPart)};
}

bool unchanged_since(InputFile file, const FileVersion &before) {
    return same_version(before, version_of(file));
}

Sameness compare_open(HANDLE first, HANDLE second) {
    const FileIdentity known = identity_of(first);
    return compare(known, first, identity_like(second, known), second);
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

// Only a disk file can be one of the program's files; a console, a pipe or NUL cannot. A disk
// file whose identity cannot be had is kept as a file of unknown identity: the comparison then
// refuses rather than guesses.
Console console_at_start() {
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == INVALID_HANDLE_VALUE || output == nullptr ||
        GetFileType(output) != FILE_TYPE_DISK) {
        return {false, kNoIdentity};
    }
    return {true, identity_of(output)};
}

// Standard output stays the same open file for the whole run, so where only the files
// themselves can tell, it is looked at as it is by then.
Sameness console_is(const Console &console, const char *name) {
    if (!console.is_file) {
        return Sameness::different;
    }
    return compare_with_name(console.identity, GetStdHandle(STD_OUTPUT_HANDLE), name);
}

} // namespace bitloom::platform
