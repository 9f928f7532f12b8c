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
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

unsigned word_at(const std::string &bytes, std::size_t offset) {
    return static_cast<unsigned char>(bytes[offset]) |
           static_cast<unsigned>(static_cast<unsigned char>(bytes[offset + 1])) << 8;
}

// The number of listing lines the height field asks for: twice the height in 16 bits,
// taken as signed, then one line per two.
long rows_asked(const std::string &bitmap) {
    const unsigned doubled = (word_at(bitmap, 22) * 2) & 0xFFFF;
    const long limit =
        doubled < 0x8000 ? static_cast<long>(doubled) : static_cast<long>(doubled) - 0x10000;
    return limit > 0 ? limit / 2 : 0;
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

void check_listing(const std::string &scratch, long rows) {
    const std::string listing = read_file("sprite.txt");
    std::size_t at = 0;
    for (long row = 0; row < rows; ++row) {
        const std::size_t end = listing.find("\r\n", at);
        require(end != std::string::npos, "a listing line is missing");
        const std::string line = listing.substr(at, end + 2 - at);
        const std::size_t digits = line.size() - 8;
        require(line.compare(0, 6, "\t.db %") == 0 && digits >= 8 && digits <= 16 &&
                    line.find_first_not_of("01", 6) == line.size() - 2,
                "a listing line is malformed");
        require(line == expected_line(word_at(scratch, 4 * static_cast<std::size_t>(row) + 2)),
                "a listing line has the wrong digits");
        at = end + 2;
    }
    require(at == listing.size(), "the listing has more lines than the height gives");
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

    const bool sprite = size >= 24 && word_at(bitmap, 18) == 8;
    const long rows = sprite ? rows_asked(bitmap) : 0;
    // The rows must lie inside the pixel data, which starts at the unsigned 32-bit offset at
    // byte 10 and runs to the end of the file.
    const std::uint64_t data_offset =
        sprite ? word_at(bitmap, 10) | std::uint64_t{word_at(bitmap, 12)} << 16 : 0;
    const bool rows_present =
        rows == 0 || data_offset + static_cast<std::uint64_t>(rows) * 4 <= bitmap.size();
    if (!sprite || !rows_present) {
        require(console == kBanner + std::string(kInvalidFormat), "console after a bad header");
        require(exit_code == 1 && read_file("sprite.txt").empty(), "outcome of a bad header");
        return 0;
    }
    require(console == kBanner + std::string(kSuccess), "console after a complete run");
    require(exit_code == 0, "exit code after a complete run");
    check_listing(scratch, rows);
    return 0;
}
