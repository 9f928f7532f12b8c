#!/bin/sh
# Writes each named recipe of KIND in a Markdown file, as recipe-blocks.sh reads them, into
# FOLDER as the file it names, with CR LF line ends, as DOS and cmd read a batch file.
# Usage: recipe-files.sh FILE KIND FOLDER
set -eu
"$(dirname "$0")/recipe-blocks.sh" "$1" "$2" |
    awk -v folder="$3" '/^@@ / { name = $2; next } { printf "%s\r\n", $0 > (folder "/" name) }'
