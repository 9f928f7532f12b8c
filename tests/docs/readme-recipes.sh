#!/usr/bin/env bash
# Runs every recipe of the README for making a bitmap, exactly as printed there, on a picture
# made from the sample's drawing, and checks that Bitloom turns each result into the listing
# the drawing gives. A recipe is the fenced block after a "<!-- recipe: sh -->" or
# "<!-- recipe: python -->" line; each line of an sh block is a recipe of its own.
# Usage: readme-recipes.sh path/to/bitloom   (needs ImageMagick, netpbm and Pillow)
set -euo pipefail

bitloom=$(realpath "$1")
source=$(realpath "$(dirname "$0")/../..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "readme-recipes: $*" >&2; exit 1; }

# Pillow may live beside the system's Python rather than the first one on the path.
python=python3
python3 -c 'import PIL' 2>/dev/null || python=/usr/bin/python3

"$source/tests/support/listing-of-drawing.sh" "$source/examples/sprite.pbm" >"$work/expected.txt"
convert "$source/examples/sprite.pbm" "$work/ship.png"

# Prints each recipe as "KIND<TAB>TEXT" on one line; the lines of a python recipe are joined
# by "\n" escapes, so a recipe must hold no backslash of its own.
recipes() {
    awk '
        /^<!-- recipe: (sh|python) -->$/ { kind = $3; wanted = 1; next }
        wanted && /^```/ && !inside { inside = 1; body = ""; next }
        inside && /^```/ {
            if (kind == "python") print "python\t" body
            inside = 0; wanted = 0; next
        }
        inside && kind == "sh" { print "sh\t" $0; next }
        inside { body = body (body == "" ? "" : "\\n") $0 }
    ' "$source/README.md"
}

count=0
while IFS=$'\t' read -r kind text; do
    count=$((count + 1))
    run=$work/recipe-$count
    mkdir "$run"
    cp "$work/ship.png" "$run/"
    case "$kind" in
        sh) (cd "$run" && bash -euo pipefail -c "$text") 2>"$run/errors.txt" ||
                fail "recipe failed: $text: $(cat "$run/errors.txt")" ;;
        python) printf '%b\n' "$text" >"$run/recipe.py"
                (cd "$run" && "$python" recipe.py) || fail "python recipe failed: $text" ;;
    esac
    (cd "$run" && "$bitloom" ship.bmp >/dev/null) || fail "bitloom refused the result of: $text"
    cmp -s "$run/sprite.txt" "$work/expected.txt" || fail "wrong listing from: $text"
    echo "readme-recipes: ok: $text"
done < <(recipes)
[ "$count" -ge 3 ] || fail "found only $count recipes in the README"
echo "readme-recipes: all $count recipes give the right listing"
