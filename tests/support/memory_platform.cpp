/*
 * Answers the platform layer's calls out of one MemorySystem and a table of handles. An open puts
 * a name into the table and returns its index; a read, write or query turns the index back into
 * the name, then looks up the bytes and the failures switched on for it at that moment. A test can
 * therefore change either while a file is open. Both the system and the table outlive a single
 * test, so reset_memory_system() has to come between tests.
 */
#include "memory_platform.hpp"

#include "platform/platform.hpp"

#include <algorithm>
#include <functional>
#include <vector>

namespace bitloom::test {

namespace {

// A handle keeps a name, not bytes, so two handles on one name see each other's changes. Only
// writes use the position; read_at() is given its own offset.
struct OpenFile {
    std::string name;
    std::size_t position = 0;
    bool open = false;
};

std::vector<OpenFile> &handles() {
    static std::vector<OpenFile> table;
    return table;
}

// The pointer leads into the table's vector: a later new_handle() may move the entries and leave
// it dangling.
OpenFile *open_file(int handle) {
    if (handle < 0 || static_cast<std::size_t>(handle) >= handles().size()) {
        return nullptr;
    }
    OpenFile &entry = handles()[static_cast<std::size_t>(handle)];
    return entry.open ? &entry : nullptr;
}

// Entries are not reused: with handles 0 and 1 given out and 0 closed, the next is 2, so a stale
// handle stays invalid until a reset.
int new_handle(const std::string &name) {
    handles().push_back({name, 0, true});
    return static_cast<int>(handles().size() - 1);
}

// The entry is marked closed even where the close is set to fail, so a failed close leaves no open
// handle in the count. A second close of the same handle returns false.
bool close_handle(int handle) {
    OpenFile *entry = open_file(handle);
    if (entry == nullptr) {
        return false;
    }
    entry->open = false;
    return memory_system().failing_close.count(entry->name) == 0;
}

} // namespace

MemorySystem &memory_system() {
    static MemorySystem system;
    return system;
}

// Numbering starts again at 0, so a handle kept from before the reset may come to mean another
// file.
void reset_memory_system() {
    memory_system() = MemorySystem{};
    handles().clear();
}

std::size_t open_handle_count() {
    return static_cast<std::size_t>(std::count_if(
        handles().begin(), handles().end(), [](const OpenFile &entry) { return entry.open; }));
}

platform::InputFile open_with(const std::string &name, const std::string &bytes) {
    memory_system().files[name] = bytes;
    return platform::open_for_reading(name.c_str());
}

// Calls with the same size share one buffer and overwrite each other's bytes. A map's nodes stay
// where they are, so buffers of other sizes remain valid as new ones are added.
platform::Buffer test_buffer(std::size_t size) {
    static std::map<std::size_t, std::vector<unsigned char>> buffers;
    std::vector<unsigned char> &bytes = buffers[size];
    bytes.resize(size);
    return {bytes.data(), size};
}

} // namespace bitloom::test

namespace bitloom::platform {

using test::memory_system;

const PathChar *first_argument(int argc, char *argv[]) {
    return argc > 1 ? argv[1] : nullptr;
}

InputFile open_for_reading(const char *name) {
    if (memory_system().files.count(name) == 0 || memory_system().unopenable.count(name) != 0) {
        return {kNoHandle};
    }
    return {test::new_handle(name)};
}

OutputFile create_for_writing(const char *name) {
    if (memory_system().uncreatable.count(name) != 0) {
        return {kNoHandle};
    }
    std::string &content = memory_system().files[name];
    // The largest size_t stands for no limit, and adding to it would wrap: with 30 old bytes it
    // would become 29. With a limit of 10, truncating those 30 bytes leaves 40.
    if (memory_system().free_space != static_cast<std::size_t>(-1)) {
        memory_system().free_space += content.size();
    }
    content.clear();
    return {test::new_handle(name)};
}

// The result is the same handle as `held`, not a second one, so closing either closes both. The
// position goes back to 0 for the new content to start at the front.
OutputFile empty_for_writing(InputFile held) {
    test::OpenFile *entry = test::open_file(held.handle);
    if (entry == nullptr || memory_system().uncreatable.count(entry->name) != 0) {
        return {kNoHandle};
    }
    std::string &content = memory_system().files[entry->name];
    if (memory_system().free_space != static_cast<std::size_t>(-1)) {
        memory_system().free_space += content.size();
    }
    content.clear();
    entry->position = 0;
    return {held.handle};
}

bool close_keeping_for_reading(OutputFile file, InputFile &kept) {
    const test::OpenFile *entry = test::open_file(file.handle);
    const bool keeps = entry != nullptr && memory_system().unopenable.count(entry->name) == 0;
    // The new handle is made before the old one is closed, and `entry` is not used after this, as
    // the table may have moved. If only the close fails, the result is false though `kept` is open
    // and still needs closing.
    kept = {keeps ? test::new_handle(entry->name) : kNoHandle};
    return test::close_handle(file.handle) && is_open(kept);
}

// A file without a length, like a pipe, cannot be read from a position.
std::size_t read_at(InputFile file, FileOffset offset, unsigned char *bytes, std::size_t size) {
    test::OpenFile *entry = test::open_file(file.handle);
    if (entry == nullptr || offset < 0 || memory_system().unmeasurable.count(entry->name) != 0 ||
        memory_system().unreadable.count(entry->name) != 0) {
        return 0;
    }
    // Raising the version in the read itself makes a version taken before it differ from one taken
    // after.
    if (memory_system().written_while_read.count(entry->name) != 0) {
        ++memory_system().versions[entry->name];
    }
    const std::string &content = memory_system().files[entry->name];
    const auto start = static_cast<std::size_t>(offset);
    // The test against the end keeps the subtraction from wrapping. In a file of 12 bytes, a read
    // of 8 at offset 10 delivers 2, and one at offset 12 delivers none.
    const std::size_t count = start >= content.size() ? 0 : std::min(size, content.size() - start);
    std::copy_n(content.begin() + static_cast<std::ptrdiff_t>(start), count, bytes);
    return count;
}

std::size_t write_bytes(OutputFile file, const unsigned char *bytes, std::size_t size) {
    test::OpenFile *entry = test::open_file(file.handle);
    if (entry == nullptr) {
        return 0;
    }
    // A full disk shows as a short count, not an error: with 5 bytes free, a write of 8 stores 5
    // and returns 5.
    const std::size_t count = std::min(size, memory_system().free_space);
    memory_system().free_space -= count;
    std::string &content = memory_system().files[entry->name];
    // The file grows only when the write passes its end. If it was emptied through another handle
    // meanwhile, the bytes before the position are filled with zeros.
    if (content.size() < entry->position + count) {
        content.resize(entry->position + count);
    }
    std::copy_n(bytes, count, content.begin() + static_cast<std::ptrdiff_t>(entry->position));
    entry->position += count;
    return count;
}

FileOffset file_length(InputFile file) {
    test::OpenFile *entry = test::open_file(file.handle);
    if (entry == nullptr || memory_system().unmeasurable.count(entry->name) != 0) {
        return -1;
    }
    return static_cast<FileOffset>(memory_system().files[entry->name].size());
}

bool prepare_process() {
    return true;
}

// A version is a count of the writes other processes made; the length stands for itself.
FileVersion version_of(InputFile file) {
    test::OpenFile *entry = test::open_file(file.handle);
    if (entry == nullptr || memory_system().unversioned.count(entry->name) != 0) {
        return {false, 0, 0, 0};
    }
    const auto length = static_cast<std::int64_t>(memory_system().files[entry->name].size());
    return {true, memory_system().versions[entry->name], 0, length};
}

// A version that cannot be told, before or now, counts as changed. write_bytes() does not raise
// the version, so only a new length reveals such a write.
bool unchanged_since(InputFile file, const FileVersion &before) {
    const FileVersion now = version_of(file);
    return before.known && now.known && now.modified_seconds == before.modified_seconds &&
           now.length == before.length;
}

namespace {

// A file's key is its name's, or the name `keys` gives it, on volume 0 or the one `volumes`
// gives it, which names no one volume for a file of `unnamed_volumes`; an unidentifiable file
// has none.
FileFacts facts_of_file(const std::string &name) {
    const test::MemorySystem &system = memory_system();
    if (system.files.count(name) == 0) {
        return {Presence::absent, false, false, false, {0, 0, 0, 0}, -1};
    }
    const auto key = system.keys.find(name);
    const auto volume = system.volumes.find(name);
    // Two names share an identity when their key names and volumes agree: with `keys` giving "A"
    // the name "a", both hash "a" on volume 0 and look like one file.
    const std::string &key_name = key == system.keys.end() ? name : key->second;
    return {Presence::present,
            true,
            system.unidentifiable.count(name) == 0,
            system.unnamed_volumes.count(name) == 0,
            {volume == system.volumes.end() ? 0 : volume->second,
             std::hash<std::string>{}(key_name), 0, 0},
            static_cast<FileOffset>(system.files.at(name).size())};
}

// Unlike open_for_reading(), this takes no notice of `unopenable`: a file that is there can be
// held.
InputFile held_file(const char *name) {
    return memory_system().files.count(name) != 0 ? InputFile{test::new_handle(name)}
                                                  : InputFile{kNoHandle};
}

} // namespace

FileFacts facts_of(InputFile file) {
    const test::OpenFile *entry = test::open_file(file.handle);
    return entry == nullptr ? FileFacts{Presence::unknown, false, false, false, {0, 0, 0, 0}, -1}
                            : facts_of_file(entry->name);
}

FileFacts facts_of_name(const char *name) {
    return facts_of_file(name);
}

// The in-memory system has no links: a file's name is the one it was opened by.
const PathChar *opened_name(InputFile /*file*/, const PathChar *path, NameBuffer & /*buffer*/) {
    return path;
}

// Another run in the folder is simulated by the files a test marks as held.
// The listing is made if it is not there, as a real hold makes it.
bool hold_own_files(const char *listing, const char *scratch, HeldFiles &held) {
    // This is tested before anything is made or opened, so a refused hold leaves no new listing,
    // no handle, and `held` as it was.
    if (memory_system().held.count(listing) != 0 || memory_system().held.count(scratch) != 0) {
        return false;
    }
    const bool created = memory_system().files.count(listing) == 0 &&
                         memory_system().uncreatable.count(listing) == 0;
    if (created) {
        memory_system().files[listing] = "";
    }
    // The scratch file is not made here; if absent, its handle is kNoHandle. `created` later tells
    // remove_created_listing() whether the listing is this hold's own.
    held = {held_file(listing), held_file(scratch), created};
    return true;
}

void remove_created_listing(const char *listing, const HeldFiles &held) {
    const auto file = memory_system().files.find(listing);
    // A listing that was there before the hold stays even if empty, and one made by the hold stays
    // once it has content.
    if (held.listing_created && file != memory_system().files.end() && file->second.empty()) {
        memory_system().files.erase(file);
    }
}

bool has_room_for(PlannedFile first, PlannedFile second) {
    const auto needed = [](PlannedFile file) {
        const std::string &present = memory_system().files[file.name];
        const auto length = static_cast<std::size_t>(file.length);
        // Only growth needs room, since truncation gives the old bytes back. A file of 30 bytes
        // planned at 50 needs 20; planned at 10 it needs 0, where a plain subtraction would wrap.
        return length > present.size() ? length - present.size() : 0;
    };
    return memory_system().room_known &&
           needed(first) + needed(second) <= memory_system().free_space;
}

// The console is the file a test names, or no file at all.
Console console_at_start() {
    return {!memory_system().console_file.empty(), {}};
}

FileFacts console_facts(const Console & /*console*/) {
    return facts_of_file(memory_system().console_file);
}

InputFile open_console_for_reading() {
    // Going through open_for_reading() applies the same switched-on failures to the console's file
    // and gives a handle that must be closed.
    return open_for_reading(memory_system().console_file.c_str());
}

const PathChar *console_name(NameBuffer & /*buffer*/) {
    // The pointer is good only until `console_file` is changed or the system reset.
    return memory_system().console_file.c_str();
}

bool close_file(InputFile file) {
    return test::close_handle(file.handle);
}

bool close_file(OutputFile file) {
    return test::close_handle(file.handle);
}

void write_console_line(const char *text) {
    memory_system().console += text;
    memory_system().console += '\n';
}

} // namespace bitloom::platform
