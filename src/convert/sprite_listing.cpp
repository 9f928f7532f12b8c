#include "sprite_listing.hpp"

#include "bitmap_fields.hpp"
#include "platform/bytes.hpp"

#include <cstring>

namespace bitloom {

namespace {

using platform::FileOffset;

constexpr char kLinePrefix[] = "\t.db %";
constexpr std::size_t kPrefixLength = sizeof kLinePrefix - 1;
// Written as bytes, never through text-mode translation, so the file is the same everywhere.
constexpr char kLineEnd[] = "\r\n";
constexpr std::size_t kLineEndLength = sizeof kLineEnd - 1;
constexpr unsigned kMinDigits = 8;
// The four binary digits of each 4-bit group, 0 to 15, most significant first: a line's
// digits are copied a group at a time rather than made one bit at a time.
constexpr char kGroupDigits[] = "0000000100100011010001010110011110001001101010111100110111101111";
constexpr unsigned kGroupBits = 4;
constexpr unsigned kGroupMask = 0xF;
constexpr std::uint16_t kPixelInversion = 0x00FF;
// The row word is read as a signed 16-bit value, and a negative one (a first padding byte
// of 0x80 or more) gets 0x100 added before it is written: a padding byte of 0xFF is thus
// cancelled and leaves the eight pixel digits alone, while 0x80 to 0xFE show as that byte
// plus one above them.
constexpr std::uint16_t kNegativeCorrection = 0x0100;
// A stored row [pixel byte, padding 1, padding 2, padding 3] is [padding 2, padding 3, pixel
// byte, padding 1] once its two words are reversed: the row word is its second word.
constexpr std::size_t kFirstRowWord = 2;

unsigned digit_count(std::uint16_t value) {
    unsigned count = kMinDigits;
    while (count < platform::kWordBits && (value >> count) != 0) {
        ++count;
    }
    return count;
}

void append(ListingLine &line, const char *text, std::size_t length) {
    std::memcpy(line.text + line.length, text, length);
    line.length += length;
}

// The four digits of the lowest 4-bit group of a value.
const char *group_digits(unsigned value) {
    return &kGroupDigits[std::size_t{kGroupBits} * (value & kGroupMask)];
}

// Writes the digits of a value from `digits`, never fewer than eight, and returns how many. The
// eight lowest come from the table, two groups; any above them, one at a time.
std::size_t put_digits(char *digits, std::uint16_t value) {
    std::size_t length = 0;
    for (unsigned shift = digit_count(value); shift > kMinDigits;) {
        --shift;
        digits[length++] = ((value >> shift) & 1U) != 0 ? '1' : '0';
    }
    std::memcpy(digits + length, group_digits(value >> kGroupBits), kGroupBits);
    std::memcpy(digits + length + kGroupBits, group_digits(value), kGroupBits);
    return length + kMinDigits;
}

// Writes the lines of the row words in the first `size` bytes of a block that starts at the
// beginning of a row in the scratch file. Each line goes to the system as soon as it is made, in
// a write of its own: a full disk then shows at the line it stops, and no finished line is
// left waiting in a buffer whose late failure could pass unseen.
bool write_rows(platform::OutputFile listing, const unsigned char *block, std::size_t size) {
    ListingLine line = line_with_prefix();
    for (std::size_t at = kFirstRowWord; at < size; at += kRowBytes) {
        finish_line(line, platform::word_at(block + at));
        const auto *bytes = reinterpret_cast<const unsigned char *>(line.text);
        if (platform::write_bytes(listing, bytes, line.length) != line.length) {
            return false;
        }
    }
    return true;
}

} // namespace

FileOffset longest_listing(std::int32_t rows) {
    return rows < 0 ? 0 : static_cast<FileOffset>(kLongestLine) * rows;
}

std::uint16_t row_value(std::uint16_t row_word) {
    auto value = static_cast<std::uint16_t>(row_word ^ kPixelInversion);
    if (to_signed16(value) < 0) {
        value = static_cast<std::uint16_t>(value + kNegativeCorrection);
    }
    return value;
}

ListingLine line_with_prefix() {
    ListingLine line{{}, 0};
    append(line, kLinePrefix, kPrefixLength);
    return line;
}

void finish_line(ListingLine &line, std::uint16_t row_word) {
    const std::size_t length =
        kPrefixLength + put_digits(line.text + kPrefixLength, row_value(row_word));
    std::memcpy(line.text + length, kLineEnd, kLineEndLength);
    line.length = length + kLineEndLength;
}

ListingResult write_listing(platform::InputFile scratch, platform::OutputFile listing,
                            const SpriteRows &rows, platform::Buffer buffer) {
    const FileOffset length = platform::file_length(scratch);
    const FileOffset end = rows.bytes_after_rows + static_cast<FileOffset>(kRowBytes) * rows.count;
    if (length < end) {
        return ListingResult::scratch_unreadable;
    }
    if (!platform::is_open(listing)) {
        return ListingResult::write_failed;
    }
    const auto block_length = static_cast<FileOffset>(buffer.size);
    for (FileOffset start = rows.bytes_after_rows; start < end; start += block_length) {
        const auto size =
            static_cast<std::size_t>(end - start < block_length ? end - start : block_length);
        if (platform::read_at(scratch, start, buffer.bytes, size) != size) {
            return ListingResult::scratch_unreadable;
        }
        if (!write_rows(listing, buffer.bytes, size)) {
            return ListingResult::write_failed;
        }
    }
    return ListingResult::complete;
}

} // namespace bitloom
