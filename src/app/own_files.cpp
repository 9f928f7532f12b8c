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

// Whether two files are one: another file, the same, or not to be told, which the caller
// refuses, since a file it cannot tell apart may be the one it is about to truncate; and where
// the facts of the two leave it to their bytes.
enum class Verdict : unsigned char { different, same, unknown, by_bytes };

bool one_volume(const FileFacts &first, const FileFacts &second) {
    return first.key.kind == second.key.kind && first.volume_known && second.volume_known &&
           first.key.volume == second.key.volume;
}

bool one_key(const FileFacts &first, const FileFacts &second) {
    return first.key.low == second.key.low && first.key.high == second.key.high;
}

// Whether a file's name is the own file's name in some spelling, is another, or is not known.
enum class Spelling : unsigned char { other, own, unknown };

// Whether two files are one by their facts. One key on one volume is one file; another key
// there is another file, unless the name compared may be another spelling of the other's, which
// a file system that ignores letter case may key apart. On another volume a file by the own
// file's name cannot be told apart; any other file of another length is another, and files of
// one length are one where their bytes agree. A file that is not there is no other file; one
// that cannot be looked at, or has no key, cannot be told apart from any.
Verdict verdict_of(const FileFacts &first, const FileFacts &second, Spelling spelling) {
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
        if (spelling == Spelling::other) {
            return Verdict::different;
        }
    } else if (spelling == Spelling::own) {
        // A second view of the folder (sshfs, bindfs) may show the own file as it was a while
        // ago, its length and bytes too: by its own name there, it cannot be told apart.
        return Verdict::unknown;
    }
    if (first.length != second.length) {
        return Verdict::different;
    }
    return first.regular && second.regular ? Verdict::by_bytes : Verdict::unknown;
}

// Whether two open files of `length` bytes hold the same bytes: unknown when either cannot be
// read whole, as one not open for reading cannot.
Verdict same_bytes(InputFile first, InputFile second, FileOffset length) {
    unsigned char first_bytes[platform::kCompareSize];
    unsigned char second_bytes[platform::kCompareSize];
    for (FileOffset at = 0; at < length;) {
        const FileOffset left = length - at;
        const std::size_t count = left < static_cast<FileOffset>(platform::kCompareSize)
                                      ? static_cast<std::size_t>(left)
                                      : platform::kCompareSize;
        if (platform::read_at(first, at, first_bytes, count) != count ||
            platform::read_at(second, at, second_bytes, count) != count) {
            return Verdict::unknown;
        }
        for (std::size_t index = 0; index < count; ++index) {
            if (first_bytes[index] != second_bytes[index]) {
                return Verdict::different;
            }
        }
        at += static_cast<FileOffset>(count);
    }
    return Verdict::same;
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

// One of the program's own names, in lower case, as a path's last part is compared with it.
struct OwnName {
    const char *letters;
};

// Whether the last part of `path` names the own file `name` on a file system that ignores
// letter case: its letters in either case, followed by nothing but the dots and spaces Windows
// drops from a name's end. A path the system does not tell (nullptr) is not known.
Spelling spelling_of(const PathChar *path, OwnName name) {
    if (path == nullptr) {
        return Spelling::unknown;
    }
    const PathChar *part = last_part(path);
    std::size_t index = 0;
    for (; name.letters[index] != '\0'; ++index) {
        if (lower(part[index]) != static_cast<PathChar>(name.letters[index])) {
            return Spelling::other;
        }
    }
    for (; part[index] != 0; ++index) {
        if (part[index] != '.' && part[index] != ' ') {
            return Spelling::other;
        }
    }
    return Spelling::own;
}

// The surer of two spellings of one file's name: the own name in either, else not known in
// either, else another.
Spelling surer(Spelling first, Spelling second) {
    if (first == Spelling::own || second == Spelling::own) {
        return Spelling::own;
    }
    return first == Spelling::unknown || second == Spelling::unknown ? Spelling::unknown
                                                                     : Spelling::other;
}

// A file as it is compared with an own file: what it shows, a handle it can be read through
// (the console's file is opened again only once its bytes are to decide), and how its name
// spells the own file's. A console that is no file is none.
struct Seen {
    bool is_file;
    FileFacts facts;
    InputFile reader;
    bool opened_to_read;
    Spelling spelling;
};

Seen bitmap_seen(InputFile bitmap, const PathChar *path, const char *name) {
    platform::NameBuffer buffer;
    const Spelling spelling =
        surer(spelling_of(path, {name}),
              spelling_of(platform::opened_name(bitmap, path, buffer), {name}));
    return {true, platform::facts_of(bitmap), bitmap, false, spelling};
}

Seen console_seen(const platform::Console &console, const char *name) {
    if (!console.is_file) {
        return {false, {}, {platform::kNoHandle}, false, Spelling::other};
    }
    platform::NameBuffer buffer;
    return {true,
            platform::console_facts(console),
            {platform::kNoHandle},
            true,
            spelling_of(platform::console_name(buffer), {name})};
}

void close_if_open(InputFile file) {
    if (platform::is_open(file)) {
        platform::close_file(file);
    }
}

// The bytes of `seen` against those of `other`, `length` bytes each.
Verdict bytes_against(const Seen &seen, InputFile other, FileOffset length) {
    const InputFile reader =
        seen.opened_to_read ? platform::open_console_for_reading() : seen.reader;
    const Verdict bytes_verdict = platform::is_open(reader) && platform::is_open(other)
                                      ? same_bytes(reader, other, length)
                                      : Verdict::unknown;
    if (seen.opened_to_read) {
        close_if_open(reader);
    }
    return bytes_verdict;
}

// Whether `seen` is the own file `name`, found by its name; it is opened only where its bytes
// decide.
Verdict against_name(const Seen &seen, const char *name) {
    if (!seen.is_file) {
        return Verdict::different;
    }
    const Verdict verdict = verdict_of(seen.facts, platform::facts_of_name(name), seen.spelling);
    if (verdict != Verdict::by_bytes) {
        return verdict;
    }
    const InputFile other = platform::open_for_reading(name);
    const Verdict bytes_verdict = bytes_against(seen, other, seen.facts.length);
    close_if_open(other);
    return bytes_verdict;
}

// Whether `seen` is the own file the hold opened as `held`; a file not held is none of it.
Verdict against_held(const Seen &seen, InputFile held) {
    if (!seen.is_file || !platform::is_open(held)) {
        return Verdict::different;
    }
    const Verdict verdict = verdict_of(seen.facts, platform::facts_of(held), seen.spelling);
    return verdict == Verdict::by_bytes ? bytes_against(seen, held, seen.facts.length) : verdict;
}

// The two own names differ in more than letter case, so neither is a spelling of the other.
// They are opened only where their bytes decide.
Verdict own_names_against_each_other() {
    const FileFacts listing = platform::facts_of_name(kListingName);
    const Verdict verdict =
        verdict_of(listing, platform::facts_of_name(kScratchName), Spelling::other);
    if (verdict != Verdict::by_bytes) {
        return verdict;
    }
    const InputFile first = platform::open_for_reading(kListingName);
    const InputFile second = platform::open_for_reading(kScratchName);
    const Verdict bytes_verdict = platform::is_open(first) && platform::is_open(second)
                                      ? same_bytes(first, second, listing.length)
                                      : Verdict::unknown;
    close_if_open(first);
    close_if_open(second);
    return bytes_verdict;
}

bool apart(Verdict verdict) {
    return verdict == Verdict::different;
}

} // namespace

bool own_files_apart(const platform::Console &console) {
    return apart(against_name(console_seen(console, kListingName), kListingName)) &&
           apart(against_name(console_seen(console, kScratchName), kScratchName)) &&
           apart(own_names_against_each_other());
}

bool may_be_own_file(InputFile bitmap, const PathChar *path) {
    return !apart(against_name(bitmap_seen(bitmap, path, kListingName), kListingName)) ||
           !apart(against_name(bitmap_seen(bitmap, path, kScratchName), kScratchName));
}

// Where nothing is held (on DOS, or own files the run could not write anyway), there is
// nothing to tell apart.
bool held_files_apart(const platform::Console &console, InputFile bitmap, const PathChar *path,
                      const platform::HeldFiles &held) {
    if (!platform::kHoldsOwnFiles ||
        (!platform::is_open(held.listing) && !platform::is_open(held.scratch))) {
        return true;
    }
    const Seen listing{true, platform::facts_of(held.listing), held.listing, false,
                       Spelling::other};
    return (!platform::is_open(held.listing) || apart(against_held(listing, held.scratch))) &&
           apart(against_held(bitmap_seen(bitmap, path, kListingName), held.listing)) &&
           apart(against_held(bitmap_seen(bitmap, path, kScratchName), held.scratch)) &&
           apart(against_held(console_seen(console, kListingName), held.listing)) &&
           apart(against_held(console_seen(console, kScratchName), held.scratch));
}

} // namespace bitloom
