#!/bin/sh
# Prints the fenced blocks of a Markdown file that follow a "<!-- recipe: KIND -->" or
# "<!-- recipe: KIND NAME -->" line, exactly as printed there: each block as a line "@@ NAME"
# (NAME empty for an unnamed recipe), then its lines. Every script that runs the README's
# recipes takes them from here. Usage: recipe-blocks.sh FILE KIND
set -eu
awk -v kind="$2" '
    $0 ~ "^<!-- recipe: " kind "( [^ ]+)? -->$" { name = $4 == "-->" ? "" : $4; wanted = 1; next }
    wanted && /^```/ && !inside { inside = 1; print "@@ " name; next }
    inside && /^```/ { inside = 0; wanted = 0; next }
    inside { print }
' "$1"
