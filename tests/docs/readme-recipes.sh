#!/usr/bin/env bash
# Runs every recipe of the README for making a bitmap, exactly as printed there, and checks
# that Bitloom turns each result into the listing the drawing gives. The pictures: the
# sample's drawing, and drawings that are all white, all black and both, each saved as a
# 1-bit grey, 8-bit grey, palette, RGB and opaque RGBA PNG; then the tallest sprite,
# 8 x 16383, for every recipe whose tool can read a picture that tall; then every picture of
# tests/fixtures/pictures/ (transparent, half-transparent, grey, coloured), each X beside
# X.listing, which the picture rule gives it, or X.refusal, a picture too tall or too wide
# for a sprite, whose bitmap Bitloom must refuse. Every recipe reads the PNGs; those of
# ImageMagick and Pillow the GIF, WebP and JPEG too, with ship.png named as the picture's
# kind, as a user would type it. A recipe is the fenced block after a
# "<!-- recipe: sh -->" or "<!-- recipe: python -->" line; each line of an sh block is a
# recipe of its own.
# Usage: readme-recipes.sh path/to/bitloom   (needs ImageMagick, netpbm and Pillow, in the
# python3 that BITLOOM_PYTHON names, python3 on the path by default)
set -euo pipefail

bitloom=$(realpath "$1")
source=$(realpath "$(dirname "$0")/../..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "readme-recipes: $*" >&2; exit 1; }

# The python3 that has Pillow, as .ci/run picks it.
python=${BITLOOM_PYTHON:-python3}
"$python" -c 'import PIL' 2>/dev/null || fail "$python has no Pillow: set BITLOOM_PYTHON to one that has"

# A plain PBM drawing 8 pixels wide of the given rows, each a string of 8 digits, 1 for ink.
drawing() {
    printf 'P1\n8 %d\n' "$#"
    printf '%s\n' "$@" | sed 's/./& /g'
}

mkdir "$work/pictures"
cp "$source/examples/sprite.pbm" "$work/sample.pbm"
drawing 00000000 00000000 00000000 00000000 >"$work/white.pbm"
drawing 11111111 11111111 11111111 11111111 >"$work/black.pbm"
drawing 10101010 01010101 11110000 00001111 >"$work/both.pbm"
convert "$work/sample.pbm" "$work/pictures/sample.png"
for name in white black both; do
    convert "$work/$name.pbm" -define png:color-type=0 -define png:bit-depth=1 \
        "$work/pictures/$name-grey1.png"
    convert "$work/$name.pbm" -define png:color-type=0 -define png:bit-depth=8 \
        "$work/pictures/$name-grey8.png"
    convert "$work/$name.pbm" -define png:color-type=3 "$work/pictures/$name-palette.png"
    convert "$work/$name.pbm" -define png:color-type=2 "$work/pictures/$name-rgb.png"
    convert "$work/$name.pbm" -alpha opaque -define png:color-type=6 "$work/pictures/$name-rgba.png"
done
for picture in "$work"/pictures/*.png; do
    case $(file -b "$picture") in
        *"1-bit grayscale"* | *"8-bit grayscale"* | *colormap* | *"8-bit/color RGB,"* | \
            *"8-bit/color RGBA,"*) ;;
        *) fail "$(basename "$picture") is not the PNG kind it is named for: $(file -b "$picture")" ;;
    esac
done

# What the README says a plain `convert ship.png ship.bmp` gives: a 1-bit PNG a 1-bit bitmap
# that converts, with the PNG's colours in their order; an 8-bit grey, RGB or RGBA PNG 8, 24
# or 32 bits per pixel, which Bitloom refuses.
grep -qF 'A plain `convert ship.png ship.bmp` keeps the picture'"'"'s' "$source/README.md" ||
    fail "the README no longer says what a plain convert gives; change this check with it"
while read -r kind bits; do
    plain=$(mktemp -d "$work/plain-XXXXXX")
    cp "$work/pictures/both-$kind.png" "$plain/ship.png"
    (cd "$plain" && convert ship.png ship.bmp </dev/null)
    "$python" - "$plain/ship.png" "$plain/ship.bmp" "$bits" <<'EOF' || fail "a plain convert of a $kind PNG"
import struct, sys
from PIL import Image
png, bmp, bits = sys.argv[1], open(sys.argv[2], "rb").read(), int(sys.argv[3])
header = struct.unpack_from("<I", bmp, 14)[0]
depth = struct.unpack_from("<H", bmp, 28)[0]
if depth != bits:
    sys.exit("gives %d bits per pixel, not %d" % (depth, bits))
if bits == 1:
    picture = Image.open(png)
    colours = picture.getpalette()[:6] if picture.mode == "P" else [0, 0, 0, 255, 255, 255]
    table = bmp[14 + header:14 + header + 8]
    if [table[2], table[1], table[0], table[6], table[5], table[4]] != colours:
        sys.exit("gives the colours %s, not the PNG's %s" % (table.hex(), colours))
EOF
    status=0
    (cd "$plain" && "$bitloom" ship.bmp >console.txt </dev/null) || status=$?
    if [ "$bits" -eq 1 ]; then
        [ "$status" -eq 0 ] || fail "the 1-bit bitmap of a plain convert of a $kind PNG does not convert"
    else
        [ "$status" -eq 1 ] && grep -q 'Invalid fileformat!' "$plain/console.txt" ||
            fail "the $bits-bit bitmap of a plain convert of a $kind PNG is not refused"
    fi
done <<'EOF'
grey1 1
palette 1
grey8 8
rgb 24
rgba 32
EOF
echo "readme-recipes: a plain convert keeps a 1-bit PNG's depth and colours, and gives 8, 24 or 32 bits otherwise"

# The tallest sprite, made with netpbm: ImageMagick's policy on Debian refuses pictures
# taller than 16000 pixels.
for ((row = 0; row < 16383; row++)); do
    case $((row % 3)) in 0) echo 00111100 ;; 1) echo 11000011 ;; *) echo 10000001 ;; esac
done >"$work/tall-rows.txt"
# shellcheck disable=SC2046
drawing $(cat "$work/tall-rows.txt") >"$work/tall.pbm"
pnmtopng "$work/tall.pbm" >"$work/tall.png" 2>/dev/null

# Prints each recipe as "KIND<TAB>TEXT" on one line; the lines of a python recipe are joined
# by "\n" escapes, so a recipe must hold no backslash of its own.
recipes() {
    local kind
    for kind in sh python; do
        "$source/tests/support/recipe-blocks.sh" "$source/README.md" "$kind" | awk -v kind="$kind" '
            /^@@ / { if (body != "") print "python\t" body; body = ""; next }
            kind == "sh" { print "sh\t" $0; next }
            { body = body (body == "" ? "" : "\\n") $0 }
            END { if (body != "") print "python\t" body }'
    done
}
# Runs one recipe on a copy of PICTURE named ship.png, or ship.EXT with the recipe's
# "ship.png" so named, and leaves ship.bmp in the run's folder, whose path is printed.
make_bitmap() {
    local kind=$1 text=$2 picture=$3 extension=${4:-png} run
    run=$(mktemp -d "$work/run-XXXXXX")
    cp "$picture" "$run/ship.$extension"
    text=${text//ship.png/ship.$extension}
    case "$kind" in
        sh) (cd "$run" && bash -euo pipefail -c "$text") 2>"$run/errors.txt" ||
                { echo "$run"; return 1; } ;;
        python) printf '%b\n' "$text" >"$run/recipe.py"
                (cd "$run" && "$python" recipe.py) 2>"$run/errors.txt" ||
                { echo "$run"; return 1; } ;;
    esac
    echo "$run"
}
# As make_bitmap, then converts the bitmap; the listing is left in the run's folder.
convert_with() {
    local run
    run=$(make_bitmap "$@") || { echo "$run"; return 1; }
    (cd "$run" && "$bitloom" ship.bmp >/dev/null) || { echo "$run"; return 1; }
    echo "$run"
}
# Whether a recipe is ImageMagick's, which Debian's policy keeps from pictures taller than
# 16000 pixels.
is_imagemagick() { [[ $1 == "convert "* || $1 == "magick "* ]]; }

# The page's pictures, each with its height.
pictures=$source/tests/fixtures/pictures
fixtures=()
shopt -s nullglob
for picture in "$pictures"/*.png "$pictures"/*.gif "$pictures"/*.webp "$pictures"/*.jpg; do
    stem=${picture%.*}
    [ -f "$stem.listing" ] || [ -f "$stem.refusal" ] ||
        fail "$(basename "$picture") has neither a listing nor a refusal beside it"
    fixtures+=("$picture")
done
shopt -u nullglob
[ ${#fixtures[@]} -ge 10 ] || fail "found only ${#fixtures[@]} pictures in $pictures"
declare -A height
while read -r rows picture; do height[$picture]=$rows; done < <("$python" -c '
import sys
from PIL import Image
for path in sys.argv[1:]:
    with Image.open(path) as picture:
        print(picture.height, path)' "${fixtures[@]}")

# Runs one recipe on every picture of the page's: each that makes a sprite must give its
# listing, and each that makes none a bitmap that Bitloom refuses.
recipe_on_fixtures() {
    local kind=$1 text=$2 picture name stem extension run status
    for picture in "${fixtures[@]}"; do
        name=$(basename "$picture")
        stem=${picture%.*}
        extension=${picture##*.}
        if [ "$extension" != png ] && [[ $text == "pngtopnm "* ]]; then
            continue
        fi
        if ! run=$(make_bitmap "$kind" "$text" "$picture" "$extension"); then
            is_imagemagick "$text" && [ "${height[$picture]}" -gt 16000 ] ||
                fail "recipe failed on $name: $text: $(cat "$run/errors.txt")"
            continue
        fi
        status=0
        (cd "$run" && "$bitloom" ship.bmp >console.txt) || status=$?
        if [ -f "$stem.listing" ]; then
            [ "$status" -eq 0 ] || fail "the bitmap of $name does not convert, from: $text"
            cmp -s "$stem.listing" "$run/sprite.txt" || fail "wrong listing of $name from: $text
$(diff "$stem.listing" "$run/sprite.txt" | tr -d '\r')"
        else
            [ "$status" -eq 1 ] && grep -q 'Invalid fileformat!' "$run/console.txt" ||
                fail "the bitmap of $name, which makes no sprite, is not refused, from: $text"
        fi
        rm -rf "$run"
    done
}

count=0
while IFS=$'\t' read -r kind text; do
    count=$((count + 1))
    for picture in "$work"/pictures/*.png; do
        name=$(basename "$picture" .png)
        drawn=$work/${name%%-*}.pbm
        run=$(convert_with "$kind" "$text" "$picture") ||
            fail "recipe failed on $name: $text: $(cat "$run/errors.txt")"
        "$source/tests/support/listing-of-drawing.sh" "$drawn" | cmp -s - "$run/sprite.txt" ||
            fail "wrong listing of $name from: $text"
    done
    if run=$(convert_with "$kind" "$text" "$work/tall.png"); then
        "$source/tests/support/listing-of-drawing.sh" "$work/tall.pbm" | cmp -s - "$run/sprite.txt" ||
            fail "wrong listing of the tallest sprite from: $text"
        echo "readme-recipes: ok, the tallest sprite too: $text"
    else
        grep -q "ImageMagick\|convert" <<<"$text" ||
            fail "only ImageMagick may fail on the tallest sprite, not: $text"
        echo "readme-recipes: ok, but not the tallest sprite (the README says so): $text"
    fi
    recipe_on_fixtures "$kind" "$text"
    echo "readme-recipes: ok, the page's pictures too: $text"
done < <(recipes)
[ "$count" -ge 3 ] || fail "found only $count recipes in the README"
echo "readme-recipes: all $count recipes give the right listing of every picture"

# The troubleshooting's line for a sprite wider than 8 pixels, run as printed on a picture
# 24 pixels wide: three columns of 8, from the left, each listing as its part of the drawing.
crop=$(grep -o '`convert ship.png -crop [^`]*`' "$source/README.md" | tr -d '`')
[ -n "$crop" ] || fail "the README has no line that cuts a wide sprite into columns"
mkdir "$work/wide"
{
    printf 'P1\n24 3\n'
    printf '%s\n' 101010101111111100000000 010101011111111100000000 110011000000000011111111 |
        sed 's/./& /g'
} >"$work/wide/drawing.pbm"
convert "$work/wide/drawing.pbm" "$work/wide/ship.png"
(cd "$work/wide" && eval "$crop") || fail "the README's line for wide sprites failed: $crop"
for column in 0 1 2; do
    part=$work/wide/column-$column.png
    [ "$(identify -format '%w' "$part" 2>/dev/null)" = 8 ] || fail "$crop made no 8-pixel column $column"
    pnm=$work/wide/part-$column.pbm
    pngtopnm "$part" | ppmtopgm | pgmtopbm -threshold >"$pnm"
    convert "$work/wide/drawing.pbm" -crop "8x3+$((column * 8))+0" +repage "$work/wide/expected-$column.pbm"
    cmp -s <(pnmtoplainpnm "$pnm" | tail -n +3 | tr -d ' \n') \
        <(pnmtoplainpnm "$work/wide/expected-$column.pbm" 2>/dev/null | tail -n +3 | tr -d ' \n') ||
        fail "$crop: column $column is not the drawing's pixels $((column * 8)) to $((column * 8 + 7))"
done
[ ! -e "$work/wide/column-3.png" ] || fail "$crop made more columns than the picture has"
echo "readme-recipes: the README's line cuts a 24-pixel sprite into three columns of 8"
