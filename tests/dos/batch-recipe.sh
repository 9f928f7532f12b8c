#!/usr/bin/env bash
# Runs the DOS batch files that the DOS package holds, examples/dos/ of the sources, with the
# DOS build beside them, on a folder of sprites and one
# file that is no bitmap:
#  - in DOSBox's own shell, which has no FOR, MAKEALL.BAT given ten names (more than the
#    nine a batch file sees at once) must collect each sprite's listing under its comment in
#    SPRITES.INC, in the order given, name the one that fails and end with ERRORLEVEL 1, and
#    given the sprites that convert, end with 0; bare, it must say how to name the sprites,
#    end with ERRORLEVEL 1 and leave SPRITES.INC alone;
#  - in DOSBox-X, bare, it must collect every *.BMP, each under a comment with its name (which
#    DOSBox-X's FOR gives with its path), leave out the file that is no bitmap and end with
#    ERRORLEVEL 1, whatever order its FOR lists them in;
#  - on FreeDOS under QEMU, bare, it must collect every *.BMP in the order DOS lists them,
#    leave out the file that is no bitmap and end with ERRORLEVEL 1, the file that fails not
#    being the last one listed; without that file, end with 0.
# What a batch file prints comes back from neither of the last two. Without DOSBox-X for
# Node.js (npm ci in tests/dos) or a FreeDOS boot floppy, that part is skipped.
# Usage: batch-recipe.sh path/to/bitloom.com   (needs dosbox, and what the runners need)
set -euo pipefail

program=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
# shellcheck source=tests/dos/dos-settings.sh
source "$here/dos-settings.sh"
source=$(realpath "$here/../..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "batch-recipe: $*" >&2; exit 1; }

folder=$work/folder
mkdir "$folder"
cp "$source/examples/dos/CONVERT1.BAT" "$folder/"
cp "$source/examples/dos/MAKEALL.BAT" "$work/MAKEALL.BAT"
cp "$program" "$folder/BITLOOM.COM"

"$source/tests/support/listing-of-drawing.sh" "$source/examples/sprite.pbm" >"$work/ship.listing"
# Each sprite of the folder and the listing it gives, in the order they are copied onto a
# disk; NOTES.BMP is no bitmap and gives none.
sprites=("ARROW:$source/tests/fixtures/arrow-netpbm.bmp:$source/tests/fixtures/arrow-netpbm.listing"
    "CHECKER:$source/tests/fixtures/checker-imagemagick.bmp:$source/tests/fixtures/checker-imagemagick.listing"
    "SHIP:$source/examples/sprite.bmp:$work/ship.listing")
for sprite in "${sprites[@]}"; do
    IFS=: read -r name bitmap _ <<<"$sprite"
    cp "$bitmap" "$folder/$name.BMP"
done
printf 'not a bitmap\r\n' >"$folder/NOTES.BMP"

# What SPRITES.INC must hold for the sprites named, in that order.
collection_of() {
    local name entry
    for name in "$@"; do
        for entry in "${sprites[@]}"; do
            [ "${entry%%:*}" != "$name" ] || { printf '; %s.BMP\r\n' "$name"; cat "${entry##*:}"; }
        done
    done
}
expect_collection() {
    collection_of "$@" >"$work/expected.txt"
    [ -f "$folder/SPRITES.INC" ] || fail "MAKEALL.BAT made no SPRITES.INC"
    cmp -s "$work/expected.txt" "$folder/SPRITES.INC" ||
        fail "SPRITES.INC is not the listings of $* under their names:
$(od -c "$folder/SPRITES.INC" | head -20)"
}

echo "== DOSBox's shell, the sprites named"
# Ten names, SHIP three times, so that the tenth only reaches CONVERT1.BAT through SHIFT.
named=(SHIP ARROW NOTES CHECKER SHIP ARROW CHECKER SHIP ARROW CHECKER)
status=0
(cd "$folder" && "$here/dosbox-run.sh" "$work/MAKEALL.BAT" "${named[@]/%/.BMP}" >"$work/console.txt") ||
    status=$?
[ "$status" -eq 1 ] || fail "MAKEALL.BAT ended with ERRORLEVEL $status in DOSBox after a sprite failed"
expect_collection SHIP ARROW CHECKER SHIP ARROW CHECKER SHIP ARROW CHECKER
[ "$(tr -d '\r' <"$work/console.txt")" = "NOTES.BMP does not convert" ] ||
    fail "MAKEALL.BAT did not name the one sprite that failed: $(cat "$work/console.txt")"
echo "batch-recipe: MAKEALL.BAT with ten names collected the nine listings, named NOTES.BMP, ERRORLEVEL 1"
status=0
(cd "$folder" && "$here/dosbox-run.sh" "$work/MAKEALL.BAT" SHIP.BMP ARROW.BMP >"$work/console.txt") ||
    status=$?
[ "$status" -eq 0 ] || fail "MAKEALL.BAT ended with ERRORLEVEL $status in DOSBox with every sprite converted"
expect_collection SHIP ARROW
echo "batch-recipe: MAKEALL.BAT with sprites that all convert, ERRORLEVEL 0"

echo "== DOSBox's shell, bare"
cp "$folder/SPRITES.INC" "$work/before.inc"
status=0
(cd "$folder" && "$here/dosbox-run.sh" "$work/MAKEALL.BAT" >"$work/console.txt") || status=$?
[ "$status" -eq 1 ] || fail "a bare MAKEALL.BAT in DOSBox ended with ERRORLEVEL $status, not 1"
grep -q 'name the sprites, as in MAKEALL SHIP.BMP ROCK.BMP'$'\r''$' "$work/console.txt" ||
    fail "a bare MAKEALL.BAT in DOSBox did not say how to name the sprites: $(cat "$work/console.txt")"
# The README tells of the line DOSBox's shell prints first.
grep -q '^Illegal command: FOR\.'$'\r''$' "$work/console.txt" ||
    fail "a bare MAKEALL.BAT in DOSBox did not print what the README says first: $(cat "$work/console.txt")"
cmp -s "$work/before.inc" "$folder/SPRITES.INC" || fail "a bare MAKEALL.BAT in DOSBox changed SPRITES.INC"
echo "batch-recipe: a bare MAKEALL.BAT in DOSBox says how to name the sprites, ERRORLEVEL 1"

echo "== DOSBox-X, bare"
if [ -d "$here/node_modules/emulators" ]; then
    rm "$folder/SPRITES.INC"
    status=0
    (cd "$folder" && "$here/dosboxx-run.js" "$work/MAKEALL.BAT" >/dev/null) || status=$?
    [ "$status" -eq 1 ] || fail "MAKEALL.BAT ended with ERRORLEVEL $status in DOSBox-X after a sprite failed"
    [ -f "$folder/SPRITES.INC" ] || fail "MAKEALL.BAT made no SPRITES.INC in DOSBox-X"
    # Listed in the order DOSBox-X's FOR gives, so compared sprite by sprite: each comment
    # and its listing as one line.
    by_sprite() { tr -d '\r' | awk '/^; / && NR > 1 { print "" } { printf "%s|", $0 } END { print "" }' | sort; }
    sed 's/^; C:\\/; /' "$folder/SPRITES.INC" | by_sprite >"$work/dosboxx.txt"
    collection_of ARROW CHECKER SHIP | by_sprite | cmp -s - "$work/dosboxx.txt" ||
        fail "SPRITES.INC from DOSBox-X is not the three listings under their names:
$(head -20 "$folder/SPRITES.INC")"
    echo "batch-recipe: a bare MAKEALL.BAT in DOSBox-X collected the three listings"
else
    echo "batch-recipe: skipped in DOSBox-X: no DOSBox-X for Node.js (npm ci --prefix tests/dos)"
fi

echo "== FreeDOS, bare"
boot=${setting[FREEDOS_IMAGE]}
if [ ! -f "$boot" ]; then
    echo "batch-recipe: skipped on FreeDOS: no FreeDOS boot floppy at $boot"
    exit 0
fi
rm "$folder/SPRITES.INC" "$folder/SPRITE.TXT" "$folder/SPRITE.TMP"
status=0
(cd "$folder" && "$here/freedos-run.sh" "$work/MAKEALL.BAT" >/dev/null) || status=$?
[ "$status" -eq 1 ] || fail "MAKEALL.BAT ended with ERRORLEVEL $status on FreeDOS after a sprite failed"
# DOS lists the sprites in directory order, the order they were copied onto the disk, by
# name: NOTES.BMP before SHIP.BMP.
expect_collection ARROW CHECKER SHIP
echo "batch-recipe: a bare MAKEALL.BAT on FreeDOS collected the three listings, left out the file that failed, ERRORLEVEL 1"
rm "$folder/NOTES.BMP" "$folder/SPRITES.INC"
(cd "$folder" && "$here/freedos-run.sh" "$work/MAKEALL.BAT" >/dev/null) ||
    fail "MAKEALL.BAT did not end with ERRORLEVEL 0 on FreeDOS with every sprite converted"
expect_collection ARROW CHECKER SHIP
echo "batch-recipe: a bare MAKEALL.BAT on FreeDOS with every sprite converted, ERRORLEVEL 0"
