#!/bin/sh
# Prints the listing a plain PBM drawing of a sprite 8 pixels wide must give, worked out from
# the drawing alone: one line per pixel row, top first, 1 for ink (black, colour index 0 in
# every tool's 1-bit output). Usage: listing-of-drawing.sh DRAWING.pbm
set -eu
grep -v '^#' "$1" | tail -n +3 | tr -d ' ' | awk '{ printf "\t.db %%%s\r\n", $0 }'
