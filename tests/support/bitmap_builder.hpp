#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bitloom::test {

// One 4-byte stored row of a 1-bit, 8-pixel-wide bitmap.
struct StoredRow {
    std::uint8_t pixels = 0;
    std::uint8_t padding1 = 0;
    std::uint8_t padding2 = 0;
    std::uint8_t padding3 = 0;
};

// A complete 1-bit bitmap (file header, info header, black-and-white colour table) with
// the rows given top row first and stored bottom-up. Width and height default to the
// sprite's own; tests override them to describe bitmaps that lie.
std::string sprite_bitmap(const std::vector<StoredRow> &rows_top_first, std::int32_t width = 8);
std::string sprite_bitmap(const std::vector<StoredRow> &rows_top_first, std::int32_t width,
                          std::int32_t height);

// The plain word reversal the scratch file must hold, one word at a time.
std::string reference_reversal(const std::string &bytes);

} // namespace bitloom::test
