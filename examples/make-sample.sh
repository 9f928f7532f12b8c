#!/bin/sh
# Remakes sprite.bmp, a 1-bit bitmap, from the drawing in sprite.pbm. Needs ImageMagick.
set -eu
cd "$(dirname "$0")"
convert sprite.pbm -type bilevel BMP3:sprite.bmp
