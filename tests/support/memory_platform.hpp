#pragma once

// An in-memory stand-in for the platform layer, linked into the unit tests and the fuzz
// target in place of a real system's. Files live in `files`, the console in `console`, and
// each kind of failure a real system can give is switched on by name.

#include "platform/platform.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace bitloom::test {

struct MemorySystem {
    std::map<std::string, std::string> files;
    std::string console; // every line ended by '\n'

    std::set<std::string> unopenable;   // can be created, but not opened for reading
    std::set<std::string> unreadable;   // opens, but no read delivers a byte
    std::set<std::string> unmeasurable; // opens, but has no length, like a pipe
    std::set<std::string> uncreatable;  // cannot be created or truncated
    std::set<std::string> failing_close;
    // Which file each name is: its own unless `keys` names another whose key it shows, on
    // volume 0 unless `volumes` gives another, as second views of one file (a case-insensitive
    // file system that keys each spelling apart, another mount) show it. Files the system gives
    // no key, and the file standard output was redirected into (none: a console).
    std::map<std::string, std::string> keys;
    std::map<std::string, std::uint64_t> volumes;
    // Files whose volume names no one volume, as wine's serial 0 for a file on a mount of its
    // own names none.
    std::set<std::string> unnamed_volumes;
    std::set<std::string> unidentifiable;
    std::string console_file;
    // Bytes that writes can still store, over all files, before they come up short (what a
    // truncation frees counts again), and whether the system can say how many there are
    // before the writes.
    std::size_t free_space = static_cast<std::size_t>(-1);
    bool room_known = true;
    // Files another run holds.
    std::set<std::string> held;
    // Files another process writes to while they are read, so that every read finds them at a
    // new version, and files whose version cannot be told.
    std::set<std::string> written_while_read;
    std::set<std::string> unversioned;
    std::map<std::string, std::int64_t> versions;
};

// The one system the platform calls act on; reset_memory_system() empties it and forgets
// every handle.
MemorySystem &memory_system();
void reset_memory_system();

// How many of the handles the system gave out are still open.
std::size_t open_handle_count();

// Puts a file with these bytes into the system and opens it for reading.
platform::InputFile open_with(const std::string &name, const std::string &bytes);

// A buffer of `size` bytes that lives as long as the test program.
platform::Buffer test_buffer(std::size_t size = platform::kBlockSize);

} // namespace bitloom::test
