#include "bitmap_builder.hpp"

namespace bitloom::test {

namespace {

constexpr std::uint32_t kHeadersSize = 14 + 40 + 8;

void put_u16(std::string &out, std::uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8 & 0xFF);
}

void put_u32(std::string &out, std::uint32_t value) {
    put_u16(out, value & 0xFFFF);
    put_u16(out, value >> 16);
}

} // namespace

std::string sprite_bitmap(const std::vector<StoredRow> &rows_top_first, std::int32_t width) {
    return sprite_bitmap(rows_top_first, width, static_cast<std::int32_t>(rows_top_first.size()));
}

std::string sprite_bitmap(const std::vector<StoredRow> &rows_top_first, std::int32_t width,
                          std::int32_t height) {
    const auto image_size = static_cast<std::uint32_t>(rows_top_first.size() * 4);
    std::string out = "BM";
    put_u32(out, kHeadersSize + image_size);
    put_u32(out, 0);
    put_u32(out, kHeadersSize);
    put_u32(out, 40);
    put_u32(out, static_cast<std::uint32_t>(width));
    put_u32(out, static_cast<std::uint32_t>(height));
    put_u16(out, 1);
    put_u16(out, 1);
    put_u32(out, 0);
    put_u32(out, image_size);
    put_u32(out, 2835);
    put_u32(out, 2835);
    put_u32(out, 2);
    put_u32(out, 0);
    put_u32(out, 0x00000000); // index 0: black
    put_u32(out, 0x00FFFFFF); // index 1: white
    for (auto row = rows_top_first.rbegin(); row != rows_top_first.rend(); ++row) {
        out += static_cast<char>(row->pixels);
        out += static_cast<char>(row->padding1);
        out += static_cast<char>(row->padding2);
        out += static_cast<char>(row->padding3);
    }
    return out;
}

std::string reference_reversal(const std::string &bytes) {
    std::string out;
    for (std::size_t end = bytes.size(); end >= 2; end -= 2) {
        out += bytes[end - 2];
        out += bytes[end - 1];
    }
    return out;
}

} // namespace bitloom::test
