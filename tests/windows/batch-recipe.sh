#!/usr/bin/env bash
# Runs the batch files for cmd that the Windows zip holds, examples/windows/ of the sources,
# under `wine cmd /c`, with the Windows build beside them,
# on a folder holding ship.bmp, "my ship.bmp" (a name with a space), sprites whose names hold
# the characters cmd treats as its own (&, parentheses, ^ and %) and notes.bmp, which is no
# bitmap. MAKEALL.BAT must collect every sprite's listing into SPRITES.INC, each under a
# comment with its name, name notes.bmp as the sprite that failed and end with exit code 1;
# without notes.bmp it must end with 0. CONVERT1.BAT, given a name with a space, & ( ) or ^ in
# quotes, must append its listing under its name, and end with 1 for notes.bmp. (Wine's cmd
# drops a % from a batch file's argument, so none is given to CONVERT1.BAT.)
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
cp "$source/examples/windows/MAKEALL.BAT" "$source/examples/windows/CONVERT1.BAT" "$folder/"
cp "$program" "$folder/bitloom.exe"
cp "$source/examples/sprite.bmp" "$folder/ship.bmp"
# The sprites that list as the arrow: a space, and each character cmd reads as its own.
arrows=("my ship.bmp" "R&D ship.bmp" "(old) ship.bmp" "hat^.bmp" "100%.bmp")
for name in "${arrows[@]}"; do
    cp "$source/tests/fixtures/arrow-netpbm.bmp" "$folder/$name"
done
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

# SPRITES.INC must hold the listings of ship.bmp and of the sprites named after it, each
# under its own name.
expect_listings() {
    local name expected
    [ -f "$folder/SPRITES.INC" ] || fail "MAKEALL.BAT made no SPRITES.INC"
    split_collection
    expected=$(printf '%s\n' ship.bmp "$@" | LC_ALL=C sort | tr '\n' '|')
    [ "$(ls "$work/parts" | LC_ALL=C sort | tr '\n' '|')" = "$expected" ] ||
        fail "SPRITES.INC holds listings under: $(grep '^; ' "$folder/SPRITES.INC" | tr '\r\n' '  ')"
    "$source/tests/support/listing-of-drawing.sh" "$source/examples/sprite.pbm" |
        cmp -s - "$work/parts/ship.bmp" || fail "the listing under \"; ship.bmp\" is not ship.bmp's"
    for name in "$@"; do
        cmp -s "$source/tests/fixtures/arrow-netpbm.listing" "$work/parts/$name" ||
            fail "the listing under \"; $name\" is not that sprite's"
    done
}

status=$(run_makeall)
[ "$status" -eq 1 ] || fail "MAKEALL.BAT ended with exit code $status after a sprite failed"
expect_listings "${arrows[@]}"
[ "$(tr -d '\r' <"$work/console.txt")" = "notes.bmp does not convert" ] ||
    fail "MAKEALL.BAT did not name the one sprite that failed: $(cat "$work/console.txt")"
echo "batch-recipe (cmd): MAKEALL.BAT collected ship.bmp and ${arrows[*]}, named notes.bmp, exit code 1"

# Runs CONVERT1.BAT in the folder on the name given, in quotes, as a user would type it: from
# a batch file of its own, since wine hands `cmd /c` its quotes escaped with backslashes.
run_convert1() {
    local status=0
    printf '@CONVERT1.BAT "%s"\r\n' "$1" >"$folder/RUN1.BAT"
    (cd "$folder" && wine cmd /c RUN1.BAT >"$work/console.txt" 2>&1) || status=$?
    rm "$folder/RUN1.BAT"
    echo "$status"
}
rm "$folder/SPRITES.INC"
for name in ship.bmp "R&D ship.bmp" "(old) ship.bmp" "hat^.bmp"; do
    status=$(run_convert1 "$name")
    [ "$status" -eq 0 ] || fail "CONVERT1.BAT \"$name\" ended with exit code $status"
done
status=$(run_convert1 notes.bmp)
[ "$status" -eq 1 ] || fail "CONVERT1.BAT notes.bmp ended with exit code $status"
[ "$(tr -d '\r' <"$work/console.txt")" = "notes.bmp does not convert" ] ||
    fail "CONVERT1.BAT did not name notes.bmp: $(cat "$work/console.txt")"
expect_listings "R&D ship.bmp" "(old) ship.bmp" "hat^.bmp"
echo "batch-recipe (cmd): CONVERT1.BAT appended each of four sprites under its name"

rm "$folder/notes.bmp"
status=$(run_makeall)
[ "$status" -eq 0 ] || fail "MAKEALL.BAT ended with exit code $status with every sprite converted"
expect_listings "${arrows[@]}"
[ ! -s "$work/console.txt" ] || fail "MAKEALL.BAT printed: $(cat "$work/console.txt")"
echo "batch-recipe (cmd): with every sprite converting, exit code 0"
