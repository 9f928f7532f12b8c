#pragma once

// What differs between the systems the converter runs on: the file calls, what a file shows
// of itself (its key, type and length), the console, the command-line argument and the size
// of the block buffer that fits the system's memory. Each system implements these functions
// in files of its own: posix.cpp over the POSIX calls, windows.cpp over the Win32 ones and
// dos.cpp over int 21h (whose calls dos_calls.hpp makes), and what files show in
// posix_identity.cpp, windows_identity.cpp and dos_identity.cpp. Which files are one is the
// run's rule over those facts, on every system (app/own_files.cpp). Every call that can fail
// reports its failure in its return value, but the console line's, which has nobody to report
// to; none throws. Nothing here allocates but the Windows argument list, which
// the system makes.

#include <cstddef>
#include <cstdint>

namespace bitloom::platform {

#if defined(BITLOOM_DOS)
// Tiny model: code, data, buffers and stack share one 64 KiB segment.
inline constexpr std::size_t kBlockSize = std::size_t{16} * 1024;
// DOS file positions are 32 bits (int 21h AH=42h, CX:DX).
using FileOffset = std::int32_t;
using PathChar = char;
// A file's name as DOS gives it: a canonical name (AH=60h) fills at most 128 bytes.
inline constexpr std::size_t kNameSize = 128;
// Two files are compared through two buffers of this size on the stack.
inline constexpr std::size_t kCompareSize = 128;
// A file key's parts: a drive, a sector and an entry fit 32 bits each.
using KeyPart = std::uint32_t;
// DOS runs one program at a time, and holds none of the run's files (hold_own_files).
inline constexpr bool kHoldsOwnFiles = false;

// What the console's file was at the start, as far as DOS tells: whether it is on a network
// drive, whose server may show its length as it was a while ago.
struct ConsoleIdentity {
    bool remote;
};

// DOS runs one program at a time: no other writes a file while the run reads it, so a file's
// version has nothing to tell.
struct FileVersion {};
#else
inline constexpr std::size_t kBlockSize = std::size_t{64} * 1024;
using FileOffset = std::int64_t;
// Two files are compared through two buffers of this size on the stack.
inline constexpr std::size_t kCompareSize = 4096;
// A file key's parts: a device and an inode, a volume serial and a file ID's halves.
using KeyPart = std::uint64_t;
// The run's own files are held while it runs (hold_own_files).
inline constexpr bool kHoldsOwnFiles = true;
#if defined(_WIN32)
// The wide form keeps every character of a path; the ANSI one loses what its code page lacks.
using PathChar = wchar_t;
// Room for a file's name as the system gives it; a longer one is not given.
inline constexpr std::size_t kNameSize = 1024;

// The console's file is known by the key it had at the start (FileKey, below).
struct FileKey;
using ConsoleIdentity = FileKey;

// What shows that an open file has been written to: its last-write time, in the system's
// 100 ns ticks, and its length. Not its change time, which a rename, a new link or new
// attributes move on too, though the bytes stay as they were.
struct FileVersion {
    bool known;
    std::uint64_t written;
    std::uint64_t length;
};
#else
// On POSIX systems a path is its bytes, whatever the locale.
using PathChar = char;
// Room for a file's name as the system gives it, a path of the longest the system takes; a
// longer one is not given.
inline constexpr std::size_t kNameSize = 4096;

// Standard output stays one open file for the whole run, asked for its identity again when it
// is compared: nothing is kept of it.
struct ConsoleIdentity {};

// What shows that an open file has been written to: its modification time and its length.
// Not its change time, which a rename, a new link or a new mode move on too, though the bytes
// stay as they were.
struct FileVersion {
    bool known;
    std::int64_t modified_seconds;
    std::int64_t modified_nanoseconds;
    std::int64_t length;
};
#endif
#endif

// Whole words and whole 4-byte rows fit in every block, so that neither straddles two.
static_assert(kBlockSize % 4 == 0, "a block holds whole rows");

// The one buffer a run moves file data through, never a word at a time and never the whole
// file; only the header and each listing line have small buffers of their own.
using Block = unsigned char[kBlockSize];

// A view of such a buffer. Its size is a multiple of 4 and at least 4.
struct Buffer {
    unsigned char *bytes;
    std::size_t size;
};

// An open file: one opened for reading, or one created for writing. A handle of -1 stands
// for a file that could not be opened.
struct InputFile {
    int handle;
};
struct OutputFile {
    int handle;
};
inline constexpr int kNoHandle = -1;
inline bool is_open(InputFile file) {
    return file.handle != kNoHandle;
}
inline bool is_open(OutputFile file) {
    return file.handle != kNoHandle;
}

// Sets up the process before the run: on Linux, a write beyond a file-size limit then fails
// like any other write instead of ending the process without a word, and standard input,
// output and error are open, so that no file the run opens takes the place of the console.
// False when that cannot be made so: the run must not start.
bool prepare_process();

// The first command-line argument, or nullptr when there is none. Later ones are ignored.
const PathChar *first_argument(int argc, char *argv[]);

// Opens an existing file for reading, byte for byte: `path` as the user gave it, or one of
// the program's own file names. Only a regular file is opened, after following links, and
// the type is that of the file opened, never of a second look-up of its name: not a
// directory, a FIFO or a device, and no open waits. On DOS a name with a wildcard names no
// file. The own names are narrow text on every system; a path the user gave is too, but on
// Windows, where it is wide and has a call of its own.
InputFile open_for_reading(const char *name);
#if defined(_WIN32)
InputFile open_for_reading(const PathChar *path);
#endif

// Creates a file for writing, byte for byte. Where the system holds the run's own files
// (Linux, Windows), an own file that was there is written through its hold, so only a name that
// is not there is created, and a name put there since the hold, a link among them, is a create
// that failed. On DOS, which holds nothing, an existing file is truncated to zero length, and
// a name that opens as anything but a regular file (a device) counts as a create that failed;
// a directory is never created over.
OutputFile create_for_writing(const char *name);

// An own file the hold opened, emptied and ready to be written from its start through the
// same open file, whatever has become of its name: kNoHandle where it may not be written (it
// was opened for reading only, or has an attribute that keeps it). Closing it lets go of its
// hold.
OutputFile empty_for_writing(InputFile held);

// Closes a file the run has written, keeping a second handle of it (`kept`) to read it back
// through, so that a name swapped in between is never read instead. False when what was
// written could not be stored after all, or no handle could be kept. Where the system does not
// hold the run's files (DOS), nothing is kept: the file is opened again by its name.
bool close_keeping_for_reading(OutputFile file, InputFile &kept);

// Reads up to `size` bytes from `offset` bytes after the start: the number read, short at
// the end of the file, on a failure, or 0 when the file cannot be read from that position.
std::size_t read_at(InputFile file, FileOffset offset, unsigned char *bytes, std::size_t size);

// Writes `size` bytes at the current position: the number written, short when the disk is
// full or the write fails.
std::size_t write_bytes(OutputFile file, const unsigned char *bytes, std::size_t size);

// The length in bytes, or -1 when the file has none that can be found or cannot be read from
// any position (a pipe, a terminal).
FileOffset file_length(InputFile file);

// What the open file is now, as far as writes to it show, through any name or handle. Taken
// before a file is read and compared after, it tells whether another process wrote to the file
// in between, which would leave the reads a mixture of two files.
FileVersion version_of(InputFile file);

// Whether the open file is still at version `before`. False when it has been written to since,
// or when either version cannot be told.
bool unchanged_since(InputFile file, const FileVersion &before);

// Which file a file is, as the system names it: a device and an inode, a volume serial and a
// file ID, or on DOS a drive and the place of a directory entry, or for the run's own names a
// drive and their canonical name. Keys of two kinds (two calls that tell a file ID, a place and
// a name) are not compared.
struct FileKey {
    KeyPart volume;
    KeyPart low;
    KeyPart high;
    std::uint8_t kind;
};

// Whether a name leads to a file: not at all, to one, or it cannot be told (a failure other
// than a missing name, or a link that leads nowhere yet, whose creation would create its
// target, which may be any file).
enum class Presence : std::uint8_t { absent, present, unknown };

// What the system shows of a file, through an open handle or a name, links followed: whether it
// is there, whether it is a regular file, its key where the system gives one (`keyed`), whether
// the key's volume names one volume (wine gives 0 for some, and DOS none where it gives no
// directory entry's place), and its length, -1 where it has none. The rules that turn these into
// one file or two are the run's own, above this layer.
struct FileFacts {
    Presence presence;
    bool regular;
    bool keyed;
    bool volume_known;
    FileKey key;
    FileOffset length;
};
FileFacts facts_of(InputFile file);
FileFacts facts_of_name(const char *name);

// Room for a file's name as the system gives it.
using NameBuffer = PathChar[kNameSize];

// The name of the file the user named `path` and the run opened as `file`, links followed, as
// the system keeps it, in `buffer` or `path` itself; nullptr where the system cannot tell,
// which may be any name.
const PathChar *opened_name(InputFile file, const PathChar *path, NameBuffer &buffer);

// The program's own files, as the hold keeps them open until the run writes them or closes
// them as it ends: a handle that can be read where the user may read the file, or kNoHandle for
// one that is not held; and whether the hold created the listing.
struct HeldFiles {
    InputFile listing;
    InputFile scratch;
    bool listing_created;
};

// Takes hold of the program's own files `listing` and `scratch` for the rest of the run, before
// either is emptied, so that a second run in the same folder, which would empty the listing
// and rewrite the scratch file under this one, is refused instead; the system lets go when the
// run closes them. The listing is opened if it is there, links followed, and never truncated; if
// it is not, it is created, and a name that has appeared meanwhile (a link among them) is not
// followed but refused. The scratch file is held if it is there, the listing's hold being what
// keeps a second run out of it. False for the caller to refuse the run: another run holds
// either, or that cannot be told; a listing it created is then removed. A file the run could
// not write anyway (a folder, a device, one it may not open) is not held, and the run fails at
// its step as it would have. Where the system runs one program at a time (DOS), there is
// nothing to hold.
bool hold_own_files(const char *listing, const char *scratch, HeldFiles &held);

// Removes the listing the hold created, if its name still leads to the file the hold made and
// that file is empty, for a run refused before it wrote anything, so that it leaves the folder
// as it found it; on Windows as the hold's handle of it is closed.
void remove_created_listing(const char *listing, const HeldFiles &held);

// A file the run is about to write, by its name, and the most bytes it will hold.
struct PlannedFile {
    const char *name;
    FileOffset length;
};

// Whether the disk of the current folder has room for both files, counting what truncating
// their present contents frees. Where a write that meets a full disk comes back short, as it
// does on Linux and Windows, the writes themselves tell, and this is always true; on DOS some
// file systems report such a write as done, so room is counted beforehand. False too when the
// free space cannot be found out.
bool has_room_for(PlannedFile first, PlannedFile second);

// What standard output was when the program started, before anything was written to it: a
// file, and which, or something else (a console, a pipe, a device). Each system keeps what it
// needs to tell that file again, in its own ConsoleIdentity.
struct Console {
    bool is_file;
    ConsoleIdentity identity;
};
Console console_at_start();

// What the system shows of the console's file now, its key as it was at the start; and the
// file opened once more for reading, where the system can open it again (kNoHandle else), and
// the name it was opened by, where the system tells (nullptr else).
FileFacts console_facts(const Console &console);
InputFile open_console_for_reading();
const PathChar *console_name(NameBuffer &buffer);

// Closes the file. False when what was written could not be stored after all.
bool close_file(InputFile file);
bool close_file(OutputFile file);

// Writes one line of text to standard output, ended by the system's own line end.
void write_console_line(const char *text);

} // namespace bitloom::platform
