#!/usr/bin/env bash
# Runs the Makefile for converting a folder of sprites that the Linux packages hold among
# their examples, examples/Makefile of the sources, with make -j8 on 20 sprites of different
# drawings, and checks each listing against the one its drawing gives; then that a sprite
# that fails stops make, shows Bitloom's message for it and leaves no listing of it.
# Usage: make-recipe.sh path/to/bitloom   (needs make and netpbm)
set -euo pipefail

bitloom=$(realpath "$1")
source=$(realpath "$(dirname "$0")/../..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "make-recipe: $*" >&2; exit 1; }

cp "$source/examples/Makefile" "$work/Makefile"
grep -q $'^\t' "$work/Makefile" || fail "examples/Makefile has no recipe lines"

mkdir "$work/sprites" "$work/drawings"
for ((sprite = 0; sprite < 20; sprite++)); do
    {
        printf 'P1\n8 %d\n' $((sprite + 1))
        for ((row = 0; row <= sprite; row++)); do
            value=$(((sprite * 37 + row * 11) % 256))
            for ((bit = 7; bit >= 0; bit--)); do printf '%d ' $(((value >> bit) & 1)); done
            echo
        done
    } >"$work/drawings/sprite$sprite.pbm"
    ppmtobmp -bpp=1 "$work/drawings/sprite$sprite.pbm" >"$work/sprites/sprite$sprite.bmp" 2>/dev/null
done

(cd "$work" && make -j8 BITLOOM="$bitloom" >"$work/make.txt" 2>&1) ||
    fail "make failed: $(cat "$work/make.txt")"
for ((sprite = 0; sprite < 20; sprite++)); do
    "$source/tests/support/listing-of-drawing.sh" "$work/drawings/sprite$sprite.pbm" |
        cmp -s - "$work/listings/sprite$sprite.inc" || fail "wrong listing of sprite$sprite"
done
[ ! -e "$work/work" ] || [ -z "$(ls -A "$work/work")" ] || fail "make left working folders"
echo "make-recipe: make -j8 made the 20 listings, each right"

printf 'not a bitmap\n' >"$work/sprites/broken.bmp"
if (cd "$work" && make -j8 BITLOOM="$bitloom" >"$work/make.txt" 2>&1); then
    fail "make went through a sprite that does not convert"
fi
[ ! -e "$work/listings/broken.inc" ] || fail "make left a listing of the broken sprite"
# What went wrong is Bitloom's message, shown beside make's own line about the target.
grep -qx 'Invalid fileformat!' "$work/make.txt" && grep -q 'listings/broken.inc' "$work/make.txt" ||
    fail "make did not show Bitloom's message for the sprite that failed: $(cat "$work/make.txt")"
echo "make-recipe: a sprite that fails stops make with Bitloom's message and leaves no listing"
