# shellcheck shell=bash
# The inputs of the benchmarks, sourced by them: each function writes one bitmap to standard
# output.

le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16 & 65535)); }

# A 1-bit bitmap header and colour table (62 bytes) for the given width, height and size.
bitmap_header() {
    local width=$1 height=$2 size=$3
    printf 'BM'; le32 "$size"; le32 0; le32 62
    le32 40; le32 "$width"; le32 "$height"; le16 1; le16 1; le32 0; le32 $((size - 62))
    le32 2835; le32 2835; le32 2; le32 0; le32 0; le32 16777215
}

# A sprite 8 pixels wide of the given number of rows, each the pixel byte 0x3C.
sprite() {
    local rows=$1
    bitmap_header 8 "$rows" $((62 + 4 * rows))
    for ((i = 0; i < rows; i++)); do printf '\x3c\0\0\0'; done
}
