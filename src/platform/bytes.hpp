#pragma once

// The widths of the values that file formats and system tables are made of, and the reads of
// them from little-endian bytes, as the bitmap header, the DOS tables and the Windows file IDs
// store them. A word is 16 bits, a dword 32 and a qword 64, as those formats name them.
// Nothing here calls the system, so the converter uses it too.

#include <cstddef>
#include <cstdint>

namespace bitloom::platform {

inline constexpr unsigned kByteBits = 8;
inline constexpr unsigned kWordBits = 16;
inline constexpr unsigned kDwordBits = 32;

// The dword of a high and a low word, as DOS returns a 32-bit value in two registers.
inline std::uint32_t dword_of(std::uint16_t high, std::uint16_t low) {
    return std::uint32_t{high} << kWordBits | low;
}

// The qword of a high and a low dword, as Windows gives a 64-bit value in two fields.
inline std::uint64_t qword_of(std::uint32_t high, std::uint32_t low) {
    return std::uint64_t{high} << kDwordBits | low;
}

// The word stored little-endian at `bytes`. Inline, since the listing reads one per line.
inline std::uint16_t word_at(const unsigned char *bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << kByteBits);
}

inline std::uint32_t dword_at(const unsigned char *bytes) {
    return dword_of(word_at(bytes + sizeof(std::uint16_t)), word_at(bytes));
}

inline std::uint64_t qword_at(const unsigned char *bytes) {
    return qword_of(dword_at(bytes + sizeof(std::uint32_t)), dword_at(bytes));
}

// The length of a text ended by a zero byte, which is not counted.
inline std::size_t text_length(const char *text) {
    std::size_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    return length;
}

} // namespace bitloom::platform
