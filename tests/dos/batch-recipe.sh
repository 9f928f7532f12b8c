#!/usr/bin/env bash
# Runs the README's DOS batch files (the fenced blocks after "<!-- recipe: dos NAME -->"),
# exactly as printed there, on FreeDOS under QEMU: MAKEALL.BAT over a folder of three sprites
# and one file that is no bitmap, with the DOS build beside them. Checks that SPRITES.INC holds
# each sprite's listing under its comment, in the order DOS lists them, and that the file that
# is no bitmap is left out (what the batch files print does not come back from FreeDOS).
# Usage: batch-recipe.sh path/to/bitloom.com   (needs what freedos-run.sh needs)
set -euo pipefail

program=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
source=$(realpath "$here/../..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "batch-recipe: $*" >&2; exit 1; }

mkdir "$work/folder"
# Each recipe as the file it names, with CR LF line ends.
"$source/tests/support/recipe-blocks.sh" "$source/README.md" dos |
    awk -v folder="$work/folder" '/^@@ / { name = $2; next } { printf "%s\r\n", $0 > (folder "/" name) }'
[ -f "$work/folder/MAKEALL.BAT" ] && [ -f "$work/folder/CONVERT1.BAT" ] ||
    fail "the README has no MAKEALL.BAT and CONVERT1.BAT"
mv "$work/folder/MAKEALL.BAT" "$work/MAKEALL.BAT"
cp "$program" "$work/folder/BITLOOM.COM"

cp "$source/tests/fixtures/arrow-netpbm.bmp" "$work/folder/ARROW.BMP"
cp "$source/tests/fixtures/checker-imagemagick.bmp" "$work/folder/CHECKER.BMP"
cp "$source/examples/sprite.bmp" "$work/folder/SHIP.BMP"
"$source/tests/support/listing-of-drawing.sh" "$source/examples/sprite.pbm" >"$work/ship.listing"
printf 'not a bitmap\r\n' >"$work/folder/NOTES.BMP"

(cd "$work/folder" && "$here/freedos-run.sh" "$work/MAKEALL.BAT" >/dev/null) ||
    fail "MAKEALL.BAT did not run to its end"
[ -f "$work/folder/SPRITES.INC" ] || fail "MAKEALL.BAT made no SPRITES.INC"
# DOS lists the sprites in directory order, the order they were copied onto the disk.
expected=$work/expected.txt
for sprite in ARROW:$source/tests/fixtures/arrow.listing \
    CHECKER:$source/tests/fixtures/checker.listing SHIP:$work/ship.listing; do
    printf '; %s.BMP\r\n' "${sprite%%:*}"
    cat "${sprite#*:}"
done >"$expected"
cmp -s "$expected" "$work/folder/SPRITES.INC" ||
    fail "SPRITES.INC is not the three listings under their names:
$(od -c "$work/folder/SPRITES.INC" | head -20)"
echo "batch-recipe: MAKEALL.BAT collected the three listings and left out the file that failed"
