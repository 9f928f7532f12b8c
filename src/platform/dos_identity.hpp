#pragma once

// How the DOS layer tells files apart where DOS has no file identity to ask for: by the stamp
// of a directory entry or an open file, by the place of a file's directory entry in DOS's
// System File Table, and by their bytes. dos.cpp's platform functions decide with these.

#include "platform.hpp"

#include <cstddef>
#include <cstdint>

namespace bitloom::platform {

// Whether two names lead to one file, as far as DOS can tell: the open file `opened`, which the
// user named `path`, and the program's own file `name`; the program's own files `first` and
// `second`; the console's file and the own file `name`. Two files of the same length, date,
// time and bytes count as one, a file's directory entry being all DOS shows of it.
Sameness same_file(InputFile opened, const PathChar *path, const char *name);
Sameness same_own_files(const char *first, const char *second);
Sameness console_is(const Console &console, const char *name);

// Whether a handle is a file, rather than a character device (CON, AUX, NUL...).
bool is_file_handle(int handle);

// Whether a file handle is of a file on a network drive; one whose information cannot be had
// counts as such.
bool is_remote_file(int handle);

// The directory entry of a file of that name, read without opening it; false when there is no
// such file, a directory being none.
bool stamp_of(const char *name, Stamp &stamp);

// An open file's length and time as DOS holds them now. Its position is put back, so that
// standard output goes on where it was; it is never read from, being write-only.
bool stamp_of(int handle, Stamp &stamp);

// Where DOS keeps the directory entry of an open file, from its System File Table entry. False
// where the table cannot tell: DOS does not give it, the handle is not open, or the file is on
// a network drive, whose entry the server keeps.
bool entry_place_of(int handle, EntryPlace &place);

// Whether two texts are the same, byte for byte.
bool texts_equal(const char *first, const char *second);

// Whether two open files of `length` bytes hold the same bytes, read from the start of each:
// unknown when either cannot be read whole.
Sameness same_bytes(InputFile first, InputFile second, std::uint32_t length);

// Whether the file `name` has the directory entry the console's file has, told by its place.
Sameness console_has_entry_of(const ConsoleIdentity &console, const char *name);

// Keeps what the program writes to its console, as long as it fits, so that a file as long as
// the console's can be told from it by its bytes.
void note_console_bytes(const unsigned char *bytes, std::size_t size);

// Whether the file `name` may be the console's file, told by its stamp and, where its length
// agrees, its bytes.
Sameness console_stamp_against(const ConsoleIdentity &console, const char *name);

} // namespace bitloom::platform
