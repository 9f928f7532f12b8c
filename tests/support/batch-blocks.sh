#!/bin/sh
# Prints the batch files of a platform, examples/KIND/ (dos or windows), the way
# recipe-blocks.sh prints a Markdown file's recipes: each file as a line "@@ NAME", then its
# lines without their CR: MAKEALL.BAT first, then CONVERT1.BAT, the one it leads to. The
# manuals print them from here, and the package check compares them with what it holds.
# Usage: batch-blocks.sh KIND
set -eu
folder=$(dirname "$0")/../../examples/$1
for name in MAKEALL.BAT CONVERT1.BAT; do
    [ -f "$folder/$name" ] || { echo "batch-blocks: no $folder/$name" >&2; exit 1; }
    echo "@@ $name"
    tr -d '\r' <"$folder/$name"
done
