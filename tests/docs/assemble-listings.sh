#!/usr/bin/env bash
# Feeds the listing of every fixture bitmap that converts and of the sample to a real
# assembler, xa (the 6502 cross-assembler of Debian's xa65), the way the man page shows, and
# checks that the bytes it assembles are the listing's digits, one byte a line; then that a
# line of nine digits, which a padding byte that is not 0 gives, is refused.
# Usage: assemble-listings.sh path/to/bitloom   (needs xa)
set -euo pipefail

bitloom=$(realpath "$1")
source=$(realpath "$(dirname "$0")/../..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "assemble-listings: $*" >&2; exit 1; }

# The man page's example program: the listing under a label, at origin $1000.
printf '* = $1000\nsprite\n#include "sprite.txt"\n' >"$work/main.s"

# The bytes a listing's digits stand for, as hexadecimal pairs, one a line.
bytes_of_listing() {
    tr -d '\r' <"$1" | awk '{ sub(/^\t\.db %/, ""); v = 0
        for (i = 1; i <= length($0); i++) v = v * 2 + substr($0, i, 1)
        printf "%02x\n", v }'
}

count=0
for bitmap in "$source"/tests/fixtures/*.bmp "$source"/examples/sprite.bmp; do
    rm -f "$work/sprite.txt" "$work/sprite.bin"
    # A fixture without a listing beside it is one the program refuses; every other must
    # convert.
    if (cd "$work" && "$bitloom" "$bitmap" >/dev/null); then
        :
    elif [ -f "${bitmap%.bmp}.listing" ] || [ "$bitmap" = "$source/examples/sprite.bmp" ]; then
        fail "$bitmap did not convert"
    else
        continue
    fi
    (cd "$work" && xa -o sprite.bin main.s) || fail "xa refused the listing of $bitmap"
    [ -s "$work/sprite.bin" ] || fail "xa made nothing of the listing of $bitmap"
    cmp -s <(od -An -v -tx1 "$work/sprite.bin" | tr -s ' ' '\n' | sed '/^$/d') \
        <(bytes_of_listing "$work/sprite.txt") ||
        fail "the bytes xa made of $bitmap are not the listing's digits"
    count=$((count + 1))
    echo "assemble-listings: ok: $(basename "$bitmap")"
done
[ "$count" -ge 3 ] || fail "only $count bitmaps converted"

printf '\t.db %%111111111\r\n' >"$work/sprite.txt"
if (cd "$work" && xa -o sprite.bin main.s) 2>/dev/null; then
    fail "xa took a line of nine digits"
fi
echo "assemble-listings: ok: a line of nine digits is refused"
