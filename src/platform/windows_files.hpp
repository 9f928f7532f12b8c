#pragma once

// What the two files of the Windows layer share: the table of open handles and the positional
// read of windows.cpp, and what windows_identity.cpp tells of an open handle.

#include "platform.hpp"

#include <cstddef>
#include <cstdint>

#include <windows.h>

namespace bitloom::platform {

inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The handle in the table's slot `handle`, or INVALID_HANDLE_VALUE where none is open.
HANDLE handle_of(int handle);

// Reads up to `size` bytes at `offset`, on until the end or a failure: how many.
std::size_t read_handle_at(HANDLE file, std::uint64_t offset, unsigned char *bytes,
                           std::size_t size);

// What GetFileInformationByHandle tells of an open file on a disk that is no folder. False
// for anything else, or where it cannot be asked.
bool disk_file_info(HANDLE file, BY_HANDLE_FILE_INFORMATION &info);

// Takes a handle into the table if it is one of a regular file on a disk: its slot. Anything
// else is closed, and kNoHandle given.
int take_disk_file(HANDLE file);

} // namespace bitloom::platform
