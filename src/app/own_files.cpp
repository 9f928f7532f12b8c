// The rules that tell whether two files are one, over what each system shows of them. A key
// (device and inode, volume serial and file ID) names a file only on its own volume, and only
// for the one spelling of its name: exFAT through FUSE gives sprite.txt and SPRITE.TXT keys of
// their own, sshfs gives every file an inode of its own on a device of its own, and wine gives
// every drive letter a volume of its own. Where keys cannot tell, a file's length and bytes do.
// Its modification time does not: views of one file keep it in steps of their own (sshfs in
// whole seconds), so it would make one file two.
#include "own_files.hpp"

namespace bitloom {

namespace {

using platform::FileFacts;
using platform::FileOffset;
using platform::InputFile;
using platform::PathChar;
using platform::Presence;
using platform::Sameness;

// What the facts of two files say, and where they leave it to the files' bytes.
enum class Verdict : unsigned char { different, same, unknown, by_bytes };

bool one_volume(const FileFacts &first, const FileFacts &second) {
    return first.key.kind == second.key.kind && first.volume_known && second.volume_known &&
           first.key.volume == second.key.volume;
}

bool one_key(const FileFacts &first, const FileFacts &second) {
    return first.key.low == second.key.low && first.key.high == second.key.high;
}

// Whether two files are one by their facts. One key on one volume is one file; another key
// there is another file, unless the name compared may be another spelling of the other's, which
// a file system that ignores letter case may key apart. Anywhere else, files of two lengths are
// two, and files of one length are one where their bytes agree. A file that is not there is no
// other file; one that cannot be looked at, or has no key, cannot be told apart from any.
Verdict verdict_of(const FileFacts &first, const FileFacts &second, bool may_be_spelling) {
    if (first.presence == Presence::unknown || second.presence == Presence::unknown) {
        return Verdict::unknown;
    }
    if (first.presence == Presence::absent || second.presence == Presence::absent) {
        return Verdict::different;
    }
    if (!first.keyed || !second.keyed) {
        return Verdict::unknown;
    }
    if (one_volume(first, second)) {
        if (one_key(first, second)) {
            return Verdict::same;
        }
        if (!may_be_spelling) {
            return Verdict::different;
        }
    }
    if (first.length != second.length) {
        return Verdict::different;
    }
    return first.regular && second.regular ? Verdict::by_bytes : Verdict::unknown;
}

// How many bytes two files are compared by at a time.
constexpr std::size_t kCompareChunk = 4096;

// Whether two open files of `length` bytes hold the same bytes: unknown when either cannot be
// read whole, as one not open for reading cannot.
Sameness same_bytes(InputFile first, InputFile second, FileOffset length) {
    unsigned char first_bytes[kCompareChunk];
    unsigned char second_bytes[kCompareChunk];
    for (FileOffset at = 0; at < length;) {
        const FileOffset left = length - at;
        const std::size_t count = left < static_cast<FileOffset>(kCompareChunk)
                                      ? static_cast<std::size_t>(left)
                                      : kCompareChunk;
        if (platform::read_at(first, at, first_bytes, count) != count ||
            platform::read_at(second, at, second_bytes, count) != count) {
            return Sameness::unknown;
        }
        for (std::size_t index = 0; index < count; ++index) {
            if (first_bytes[index] != second_bytes[index]) {
                return Sameness::different;
            }
        }
        at += static_cast<FileOffset>(count);
    }
    return Sameness::same;
}

Sameness sameness_of(Verdict verdict) {
    switch (verdict) {
    case Verdict::different:
        return Sameness::different;
    case Verdict::same:
        return Sameness::same;
    case Verdict::unknown:
    case Verdict::by_bytes:
        break;
    }
    return Sameness::unknown;
}

// Decides a verdict left to the bytes by the bytes of `first`, open as it is, and of the file
// `name`, opened for it and closed after.
Sameness decided_against_name(Verdict verdict, InputFile first, const char *name,
                              FileOffset length) {
    if (verdict != Verdict::by_bytes) {
        return sameness_of(verdict);
    }
    const InputFile second = platform::open_for_reading(name);
    const Sameness sameness = platform::is_open(second) && platform::is_open(first)
                                  ? same_bytes(first, second, length)
                                  : Sameness::unknown;
    if (platform::is_open(second)) {
        platform::close_file(second);
    }
    return sameness;
}

// The last part of a path, after its folders and its drive.
const PathChar *last_part(const PathChar *path) {
    const PathChar *part = path;
    for (const PathChar *at = path; *at != 0; ++at) {
        if (*at == '/' || *at == '\\' || *at == ':') {
            part = at + 1;
        }
    }
    return part;
}

PathChar lower(PathChar letter) {
    return letter >= 'A' && letter <= 'Z' ? static_cast<PathChar>(letter - 'A' + 'a') : letter;
}

// Whether the last part of `path` may name the own file `name` on a file system that ignores
// letter case: its letters in either case, followed by nothing but the dots and spaces Windows
// drops from a name's end. A path the system does not tell (nullptr) may name anything.
bool may_spell(const PathChar *path, const char *name) {
    if (path == nullptr) {
        return true;
    }
    const PathChar *part = last_part(path);
    std::size_t at = 0;
    for (; name[at] != '\0'; ++at) {
        if (lower(part[at]) != static_cast<PathChar>(name[at])) {
            return false;
        }
    }
    for (; part[at] != 0; ++at) {
        if (part[at] != '.' && part[at] != ' ') {
            return false;
        }
    }
    return true;
}

Sameness bitmap_against(InputFile bitmap, const PathChar *path, const char *name) {
    platform::NameBuffer buffer;
    const PathChar *opened = platform::opened_name(bitmap, buffer);
    const bool spelled = may_spell(path, name) || (opened != nullptr && may_spell(opened, name));
    const FileFacts known = platform::facts_of(bitmap);
    const Verdict verdict = verdict_of(known, platform::facts_of_name(name), spelled);
    return decided_against_name(verdict, bitmap, name, known.length);
}

// The console's file is read, where the system can open it again, only when its bytes decide.
Sameness console_against(const platform::Console &console, const char *name) {
    if (!console.is_file) {
        return Sameness::different;
    }
    platform::NameBuffer buffer;
    const FileFacts known = platform::console_facts(console);
    const Verdict verdict = verdict_of(known, platform::facts_of_name(name),
                                       may_spell(platform::console_name(buffer), name));
    if (verdict != Verdict::by_bytes) {
        return sameness_of(verdict);
    }
    const InputFile reader = platform::open_console_for_reading();
    const Sameness sameness = decided_against_name(verdict, reader, name, known.length);
    if (platform::is_open(reader)) {
        platform::close_file(reader);
    }
    return sameness;
}

// The two own names differ in more than letter case, so neither is a spelling of the other.
Sameness own_names_against_each_other() {
    const FileFacts listing = platform::facts_of_name(kListingName);
    const Verdict verdict = verdict_of(listing, platform::facts_of_name(kScratchName), false);
    if (verdict != Verdict::by_bytes) {
        return sameness_of(verdict);
    }
    const InputFile reader = platform::open_for_reading(kListingName);
    const Sameness sameness = decided_against_name(verdict, reader, kScratchName, listing.length);
    if (platform::is_open(reader)) {
        platform::close_file(reader);
    }
    return sameness;
}

} // namespace

bool own_files_apart(const platform::Console &console) {
    return console_against(console, kListingName) == Sameness::different &&
           console_against(console, kScratchName) == Sameness::different &&
           own_names_against_each_other() == Sameness::different;
}

bool may_be_own_file(InputFile bitmap, const PathChar *path) {
    return bitmap_against(bitmap, path, kListingName) != Sameness::different ||
           bitmap_against(bitmap, path, kScratchName) != Sameness::different;
}

bool held_files_apart(const platform::HeldFiles &held) {
    if (!platform::is_open(held.listing) || !platform::is_open(held.scratch)) {
        return true;
    }
    const FileFacts listing = platform::facts_of(held.listing);
    const Verdict verdict = verdict_of(listing, platform::facts_of(held.scratch), false);
    const Sameness sameness = verdict == Verdict::by_bytes
                                  ? same_bytes(held.listing, held.scratch, listing.length)
                                  : sameness_of(verdict);
    return sameness == Sameness::different;
}

} // namespace bitloom
