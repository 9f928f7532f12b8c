// Feeds arbitrary bytes as the bitmap through a whole run, in process, over the in-memory
// platform, and checks the console, the exit code and both files against an outcome worked
// out here from the input bytes alone. Any mismatch aborts, which the fuzzer reports as a
// crash.
#include "app/run.hpp"
#include "support/bitmap_builder.hpp"
#include "support/console_texts.hpp"
#include "support/memory_platform.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using bitloom::test::kBanner;
using bitloom::test::kInvalidFormat;
using bitloom::test::kSuccess;
using bitloom::test::memory_system;

std::string read_file(const std::string &name) {
    return memory_system().files[name];
}

bool exists(const std::string &name) {
    return memory_system().files.count(name) != 0;
}

void require(bool condition, const char *what) {
    if (!condition) {
        (void)std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

unsigned word_at(const std::string &bytes, std::size_t offset) {
    return static_cast<unsigned char>(bytes[offset]) |
           static_cast<unsigned>(static_cast<unsigned char>(bytes[offset + 1])) << 8;
}

std::uint32_t u32_at(const std::string &bytes, std::size_t offset) {
    return word_at(bytes, offset) | static_cast<std::uint32_t>(word_at(bytes, offset + 2)) << 16;
}

// Where a sprite's rows lie, worked out from the header fields and the length: the rows of an
// uncompressed, bottom-up, one-plane, 1-bit bitmap 8 pixels wide and at most 16383 high,
// with a Windows info header and a colour table of at most two entries, starting at the data
// offset past that table and followed by nothing or by an even number of bytes.
struct Layout {
    bool sprite;
    std::size_t rows;
    std::uint64_t data_offset;
};

Layout layout_of(const std::string &bitmap) {
    const Layout none{false, 0, 0};
    if (bitmap.size() < 50) {
        return none;
    }
    const std::uint32_t info_size = u32_at(bitmap, 14);
    const std::uint32_t height = u32_at(bitmap, 22);
    const std::uint32_t colours_used = u32_at(bitmap, 46);
    if (info_size < 40 || u32_at(bitmap, 18) != 8 || height > 16383 || word_at(bitmap, 26) != 1 ||
        word_at(bitmap, 28) != 1 || u32_at(bitmap, 30) != 0 || colours_used > 2) {
        return none;
    }
    const std::uint64_t colours = colours_used == 0 ? 2 : colours_used;
    const std::uint64_t data_offset = u32_at(bitmap, 10);
    const std::uint64_t rows_end = data_offset + 4 * std::uint64_t{height};
    if (data_offset < 14 + std::uint64_t{info_size} + 4 * colours || rows_end > bitmap.size() ||
        (bitmap.size() - rows_end) % 2 != 0) {
        return none;
    }
    return {true, height, data_offset};
}

// The expected line of a row word: inverted pixel bits, corrected when negative, in binary
// padded to eight digits.
std::string expected_line(unsigned row_word) {
    unsigned value = row_word ^ 0xFF;
    if ((value & 0x8000) != 0) {
        value = (value + 0x100) & 0xFFFF;
    }
    std::string digits;
    for (int bit = 15; bit >= 0; --bit) {
        if (bit < 8 || (value >> bit) != 0) {
            digits += (value >> bit & 1) != 0 ? '1' : '0';
        }
    }
    return "\t.db %" + digits + "\r\n";
}

// Each line is made from a row of the bitmap itself, not of the scratch copy: the pixel byte
// and, as the high half of the word, the first padding byte. Row 0 is the top row, stored
// last.
void check_listing(const std::string &bitmap, const Layout &layout) {
    const std::string listing = read_file("sprite.txt");
    std::size_t line_start = 0;
    for (std::size_t row = 0; row < layout.rows; ++row) {
        const std::size_t end = listing.find("\r\n", line_start);
        require(end != std::string::npos, "a listing line is missing");
        const std::string line = listing.substr(line_start, end + 2 - line_start);
        const std::size_t digits = line.size() - 8;
        require(line.compare(0, 6, "\t.db %") == 0 && digits >= 8 && digits <= 16 &&
                    line.find_first_not_of("01", 6) == line.size() - 2,
                "a listing line is malformed");
        const std::size_t stored = layout.data_offset + 4 * (layout.rows - 1 - row);
        require(line == expected_line(word_at(bitmap, stored)),
                "a listing line has the wrong digits");
        line_start = end + 2;
    }
    require(line_start == listing.size(), "the listing has more lines than the height gives");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string bitmap(reinterpret_cast<const char *>(data), size);
    bitloom::test::reset_memory_system();
    memory_system().files["in.bmp"] = bitmap;

    const int exit_code = bitloom::run_bitloom("in.bmp");
    const std::string &console = memory_system().console;

    const bool signature_ok = size >= 2 && bitmap.compare(0, 2, "BM") == 0;
    require(exists("sprite.txt"), "the listing was not created");
    require(exists("sprite.tmp") == signature_ok,
            "the scratch file is there exactly when the signature is right");
    if (!signature_ok) {
        require(console == kBanner + std::string(kInvalidFormat), "console after a bad signature");
        require(exit_code == 1 && read_file("sprite.txt").empty(), "outcome of a bad signature");
        return 0;
    }
    const std::string scratch = read_file("sprite.tmp");
    require(scratch == bitloom::test::reference_reversal(bitmap),
            "the scratch file is not the word reversal");

    const Layout layout = layout_of(bitmap);
    if (!layout.sprite) {
        require(console == kBanner + std::string(kInvalidFormat), "console after a bad header");
        require(exit_code == 1 && read_file("sprite.txt").empty(), "outcome of a bad header");
        return 0;
    }
    require(console == kBanner + std::string(kSuccess), "console after a complete run");
    require(exit_code == 0, "exit code after a complete run");
    check_listing(bitmap, layout);
    return 0;
}
