// What DOS shows of a file, for the run's own-file rules: DOS has no file key to give, so a
// file is keyed by the place of its directory entry, where DOS's System File Table gives it,
// and the run's own names by their canonical names; where neither can be had, the key names
// no volume, and the rules go by the file's length and bytes.
#include "dos_identity.hpp"

#include "bytes.hpp"
#include "dos_calls.hpp"

namespace bitloom::platform {

namespace {

// In a device information word: a character device rather than a file, and a file on a
// drive that DOS reaches through a network redirector. The low bits of a file's are its drive.
constexpr std::uint16_t kCharacterDevice = 0x0080;
constexpr std::uint16_t kRemoteFile = 0x8000;
constexpr std::uint16_t kDriveBits = 0x003F;
// The handle table's mark for a handle that is not open.
constexpr unsigned char kUnusedHandle = 0xFF;
// Where a System File Table entry keeps its file's device information, the place of its
// directory entry (a sector and an entry within it) and its name, as an FCB holds one: eight
// letters and three, each padded with spaces. DOS 4 widened the sector to 32 bits, at the
// offset where DOS 3 keeps another word.
constexpr std::size_t kTableDeviceInformation = 0x05;
constexpr std::size_t kTableDirectorySector = 0x1B;
constexpr std::size_t kTableDirectorySectorDos3 = 0x1D;
constexpr std::size_t kTableDirectoryEntry = 0x1F;
constexpr std::size_t kTableName = 0x20;
constexpr std::size_t kNameLetters = 8;
constexpr std::size_t kExtensionLetters = 3;
constexpr std::size_t kTableBytesUsed = kTableName + kNameLetters + kExtensionLetters;
constexpr unsigned kWideSectorMajorVersion = 4;

// The kinds of key a file gets: by the place of its directory entry, or by its canonical name.
constexpr std::uint8_t kPlaceKey = 1;
constexpr std::uint8_t kNameKey = 2;

constexpr FileFacts kUnknownFacts{Presence::unknown, false, false, false, {0, 0, 0, 0}, -1};
constexpr FileFacts kAbsentFacts{Presence::absent, false, false, false, {0, 0, 0, 0}, -1};

// The program's own disk transfer area. DOS's default one lies over the command tail in the
// program segment prefix, where the argument still is.
FoundFile transfer_area;

// A byte of another segment, read through an ES override; ES is put back after.
unsigned char far_byte(FarAddress address) {
    unsigned char byte = 0;
    asm volatile("pushw %%es\n\t"
                 "movw %[segment], %%es\n\t"
                 "movb %%es:(%%bx), %[byte]\n\t"
                 "popw %%es"
                 : [byte] "=q"(byte)
                 : [segment] "r"(address.segment), "b"(address.offset)
                 : "memory");
    return byte;
}

void copy_far(FarAddress source, unsigned char *target, std::uint16_t size) {
    for (std::uint16_t at = 0; at < size; ++at) {
        target[at] = far_byte({source.segment, static_cast<std::uint16_t>(source.offset + at)});
    }
}

using TableEntry = unsigned char[kTableBytesUsed];

std::uint32_t directory_sector(const TableEntry &entry) {
    return dos_major_version() >= kWideSectorMajorVersion
               ? dword_at(entry + kTableDirectorySector)
               : word_at(entry + kTableDirectorySectorDos3);
}

// The System File Table entry of an open file on a local drive, and the sector of its
// directory entry. A sector of 0, never a directory's on a FAT disk, says the file is on a
// network drive too. Where DOS does not know AX=1220h, the address stays at a byte of the
// program's own that marks the handle as not open.
bool table_entry_of(int handle, TableEntry &entry, std::uint32_t &sector) {
    static const unsigned char unknown_handle = kUnusedHandle;
    FarAddress handle_entry{};
    if (dos_handle_table_entry(handle, &unknown_handle, handle_entry) < 0) {
        return false;
    }
    unsigned char index = kUnusedHandle;
    copy_far(handle_entry, &index, 1);
    FarAddress table_entry{};
    if (index == kUnusedHandle || dos_file_table_entry(index, table_entry) < 0) {
        return false;
    }
    copy_far(table_entry, &entry[0], sizeof entry);
    const std::uint16_t information = word_at(entry + kTableDeviceInformation);
    sector = directory_sector(entry);
    return (information & (kRemoteFile | kCharacterDevice)) == 0 && sector != 0;
}

// A canonical name's drive, and the name folded into 32 bits (FNV-1a): two names that fold
// alike are taken for one file, which refuses a run and loses nothing.
FileKey name_key(const char *canonical) {
    constexpr std::uint32_t kOffsetBasis = 2166136261U;
    constexpr std::uint32_t kPrime = 16777619U;
    std::uint32_t folded = kOffsetBasis;
    for (const char *at = canonical; *at != '\0'; ++at) {
        folded = (folded ^ static_cast<unsigned char>(*at)) * kPrime;
    }
    return {static_cast<unsigned char>(canonical[0]), folded, 0, kNameKey};
}

// Letters of an FCB name, up to the spaces that pad them, written into `name` from `end`;
// where the name then ends.
std::size_t copy_letters(const unsigned char *letters, std::size_t count, char *name,
                         std::size_t end) {
    for (std::size_t index = 0; index < count && letters[index] != ' '; ++index) {
        name[end++] = static_cast<char>(letters[index]);
    }
    return end;
}

} // namespace

bool is_file_information(int information) {
    return information >= 0 && (information & kCharacterDevice) == 0;
}

bool is_remote_information(int information) {
    return information < 0 || (information & kRemoteFile) != 0;
}

bool is_file_handle(int handle) {
    return is_file_information(dos_device_information(handle));
}

int listed_file(const char *name, std::uint32_t &length) {
    dos_set_transfer_area(transfer_area);
    const int found = dos_find_first(name);
    if (found < 0) {
        return found;
    }
    length = dword_of(transfer_area.length_high, transfer_area.length_low);
    return transfer_area.attributes;
}

bool open_length(int handle, std::uint32_t &length) {
    const FileOffset position = dos_seek(handle, SeekOrigin::current, 0);
    const FileOffset end = dos_seek(handle, SeekOrigin::end, 0);
    length = static_cast<std::uint32_t>(end);
    return position >= 0 && end >= 0 && dos_seek(handle, SeekOrigin::start, position) == position;
}

bool place_key_of(int handle, FileKey &key) {
    TableEntry entry{};
    std::uint32_t sector = 0;
    if (!table_entry_of(handle, entry, sector)) {
        return false;
    }
    const std::uint16_t information = word_at(entry + kTableDeviceInformation);
    key = {static_cast<KeyPart>(information & kDriveBits), sector, entry[kTableDirectoryEntry],
           kPlaceKey};
    return true;
}

// Only files are ever opened, so a handle's facts are a file's; its position is kept.
FileFacts facts_of(InputFile file) {
    std::uint32_t length = 0;
    if (!open_length(file.handle, length)) {
        return kUnknownFacts;
    }
    FileKey key{0, 0, 0, kPlaceKey};
    const bool placed = place_key_of(file.handle, key);
    return {Presence::present,
            is_file_handle(file.handle),
            true,
            placed,
            key,
            static_cast<FileOffset>(length)};
}

// The name is opened for a moment, since DOSBox's folder mounts each keep a list of their
// folder's names, and one that the shell's redirection created through a second drive letter
// is missing from this one's list, though it opens; one listed that does not open cannot be
// looked at. Where the table gives no place, the run's own names, which lie in one directory,
// are keyed by their canonical names: FAT has no links. A DOSBox folder mount follows the
// host's, so there one own name linked to the other is taken for another file; the run then
// cannot read its scratch copy back whole, and ends with that failure, never a success.
FileFacts facts_of_name(const char *name) {
    const int handle = dos_open(name);
    if (handle < 0) {
        std::uint32_t length = 0;
        return listed_file(name, length) >= 0 ? kUnknownFacts : kAbsentFacts;
    }
    FileFacts facts = facts_of({handle});
    dos_close(handle);
    char canonical[kCanonicalNameSize];
    if (!facts.volume_known && dos_canonical_name(name, canonical) >= 0) {
        facts.volume_known = true;
        facts.key = name_key(canonical);
    }
    return facts;
}

const PathChar *opened_name(InputFile /*file*/, const PathChar *path, NameBuffer &buffer) {
    return dos_canonical_name(path, buffer) >= 0 ? &buffer[0] : nullptr;
}

// By now the banner has been written to the console. DOSBox, on a host folder, passes on what
// it buffered of small writes only at a commit or a seek, which open_length makes; on a
// network drive, or where the commit fails, the length may be one from a while ago, which
// tells nothing.
FileFacts console_facts(const Console &console) {
    const bool committed = dos_commit(kStandardOutputHandle) >= 0;
    FileFacts facts = facts_of({kStandardOutputHandle});
    if (!facts.volume_known && (!committed || console.identity.remote)) {
        facts.keyed = false;
    }
    return facts;
}

// The name DOS keeps in the console's System File Table entry, as NAME.EXT.
const PathChar *console_name(NameBuffer &buffer) {
    TableEntry entry{};
    std::uint32_t sector = 0;
    if (!table_entry_of(kStandardOutputHandle, entry, sector)) {
        return nullptr;
    }
    const unsigned char *letters = entry + kTableName;
    std::size_t end = copy_letters(letters, kNameLetters, buffer, 0);
    if (letters[kNameLetters] != ' ') {
        buffer[end++] = '.';
        end = copy_letters(letters + kNameLetters, kExtensionLetters, buffer, end);
    }
    buffer[end] = '\0';
    return &buffer[0];
}

} // namespace bitloom::platform
