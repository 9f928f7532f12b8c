#!/bin/sh
# Prints the rows of the Markdown table whose header line is exactly HEADER, without the
# header and its rule: one line a row, its cells without backticks and separated by tabs.
# Every reader of the README's table of messages (the web build, the package checks) takes it
# from here. Usage: readme-table.sh FILE HEADER
set -eu
awk -v header="$2" '
    $0 == header { inside = 1; getline; next }
    inside && !/^\|/ { exit }
    inside { gsub(/`/, ""); sub(/^\| */, ""); sub(/ *\|$/, ""); gsub(/ *\| */, "\t"); print }
' "$1"
