#pragma once

// What DOS shows of a file, for dos.cpp and dos_identity.cpp: its length, whether a handle is
// a file and on which kind of drive, and the place of its directory entry in DOS's System File
// Table, which is all DOS has of a file's identity.

#include "platform.hpp"

#include <cstdint>

namespace bitloom::platform {

// Where DOS keeps a file's directory entry, as its System File Table entry tells: the drive,
// the sector and the entry within that sector.
struct EntryPlace {
    std::uint8_t drive;
    std::uint32_t sector;
    std::uint8_t entry;
};

// Whether a handle is a file, rather than a character device (CON, AUX, NUL...).
bool is_file_handle(int handle);

// Whether a file handle is of a file on a network drive; one whose information cannot be had
// counts as such.
bool is_remote_file(int handle);

// The length of a file of that name, as its directory entry shows it, found without opening
// it; false when there is no such file, a directory being none.
bool listed_length(const char *name, std::uint32_t &length);

// An open file's length as DOS holds it now. Its position is put back, so that standard output
// goes on where it was.
bool open_length(int handle, std::uint32_t &length);

// Where DOS keeps the directory entry of an open file, from its System File Table entry. False
// where the table cannot tell: DOS does not give it, the handle is not open, or the file is on
// a network drive, whose entry the server keeps.
bool entry_place_of(int handle, EntryPlace &place);

} // namespace bitloom::platform
