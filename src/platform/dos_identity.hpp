#pragma once

// What DOS shows of a file, for dos.cpp and dos_identity.cpp: its length, whether a handle is
// a file and on which kind of drive, and the place of its directory entry in DOS's System File
// Table, which is all DOS has of a file's identity.

#include "platform.hpp"

#include <cstdint>

namespace bitloom::platform {

// Whether a handle's device information word (AX=4400h's answer) is a file's, rather than a
// character device's (CON, AUX, NUL...), and whether that file is on a network drive; a word
// that cannot be had (an error) is no file's, and a remote one's.
bool is_file_information(int information);
bool is_remote_information(int information);

// Whether a handle is a file.
bool is_file_handle(int handle);

// The attributes of a file of that name, as its directory entry shows them, and its length in
// `length`, found without opening it; negative (DOS's error) when there is no such file, a
// directory being none.
int listed_file(const char *name, std::uint32_t &length);

// An open file's length as DOS holds it now. Its position is put back, so that standard output
// goes on where it was.
bool open_length(int handle, std::uint32_t &length);

// The key of an open file: where DOS keeps its directory entry, as its System File Table
// entry tells, the drive, the sector and the entry within that sector. False where the table
// cannot tell: DOS does not give it, the handle is not open, or the file is on a network
// drive, whose entry the server keeps.
bool place_key_of(int handle, FileKey &key);

} // namespace bitloom::platform
