#!/usr/bin/env bash
# Runs the README's batch files for cmd (the fenced blocks after "<!-- recipe: windows NAME
# -->"), exactly as printed there, under `wine cmd /c`, with the Windows build beside them,
# on a folder holding ship.bmp, "my ship.bmp" (a name with a space) and notes.bmp, which is
# no bitmap. MAKEALL.BAT must collect the two sprites' listings into SPRITES.INC, each under
# a comment with its name, name notes.bmp as the sprite that failed and end with exit code
# 1; without notes.bmp it must end with 0.
# Usage: batch-recipe.sh path/to/bitloom.exe   (needs wine; makes a wine prefix of its own)
set -euo pipefail

program=$(realpath "$1")
source=$(realpath "$(dirname "$0")/../..")
work=$(mktemp -d)
# A prefix of this script's own, so that no other run's wine server or drives are shared;
# wine's messages kept off the console and no optional components waited for.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT

fail() { echo "batch-recipe (cmd): $*" >&2; exit 1; }

wineboot --init >/dev/null 2>&1 || fail "wine could not make its prefix"

folder=$work/folder
mkdir "$folder"
# Each recipe as the file it names, with CR LF line ends.
"$source/tests/support/recipe-files.sh" "$source/README.md" windows "$folder"
[ -f "$folder/MAKEALL.BAT" ] && [ -f "$folder/CONVERT1.BAT" ] ||
    fail "the README has no MAKEALL.BAT and CONVERT1.BAT for cmd"
cp "$program" "$folder/bitloom.exe"
cp "$source/examples/sprite.bmp" "$folder/ship.bmp"
cp "$source/tests/fixtures/arrow-netpbm.bmp" "$folder/my ship.bmp"
printf 'not a bitmap\r\n' >"$folder/notes.bmp"

# Runs MAKEALL.BAT in the folder; its console goes to console.txt, its exit code is printed.
run_makeall() {
    local status=0
    (cd "$folder" && wine cmd /c MAKEALL.BAT >"$work/console.txt" 2>&1) || status=$?
    echo "$status"
}

# SPRITES.INC cut into one file per comment line, each named after the sprite, so that the
# check does not hang on the order in which cmd's FOR lists the folder.
split_collection() {
    rm -rf "$work/parts" && mkdir "$work/parts"
    awk -v parts="$work/parts" '
        /^; / { name = substr($0, 3); sub(/\r$/, "", name); next }
        name == "" { print "a line before any comment: " $0; exit 1 }
        { printf "%s\n", $0 > (parts "/" name) }' "$folder/SPRITES.INC" ||
        fail "SPRITES.INC does not start with a comment"
}

expect_listings() {
    [ -f "$folder/SPRITES.INC" ] || fail "MAKEALL.BAT made no SPRITES.INC"
    split_collection
    [ "$(ls "$work/parts" | LC_ALL=C sort | tr '\n' '|')" = "my ship.bmp|ship.bmp|" ] ||
        fail "SPRITES.INC holds listings under: $(grep '^; ' "$folder/SPRITES.INC" | tr '\r\n' '  ')"
    "$source/tests/support/listing-of-drawing.sh" "$source/examples/sprite.pbm" |
        cmp -s - "$work/parts/ship.bmp" || fail "the listing under \"; ship.bmp\" is not ship.bmp's"
    cmp -s "$source/tests/fixtures/arrow-netpbm.listing" "$work/parts/my ship.bmp" ||
        fail "the listing under \"; my ship.bmp\" is not that sprite's"
}

status=$(run_makeall)
[ "$status" -eq 1 ] || fail "MAKEALL.BAT ended with exit code $status after a sprite failed"
expect_listings
[ "$(tr -d '\r' <"$work/console.txt")" = "notes.bmp does not convert" ] ||
    fail "MAKEALL.BAT did not name the one sprite that failed: $(cat "$work/console.txt")"
echo "batch-recipe (cmd): MAKEALL.BAT collected ship.bmp and my ship.bmp, named notes.bmp, exit code 1"

rm "$folder/notes.bmp"
status=$(run_makeall)
[ "$status" -eq 0 ] || fail "MAKEALL.BAT ended with exit code $status with every sprite converted"
expect_listings
[ ! -s "$work/console.txt" ] || fail "MAKEALL.BAT printed: $(cat "$work/console.txt")"
echo "batch-recipe (cmd): with every sprite converting, exit code 0"
