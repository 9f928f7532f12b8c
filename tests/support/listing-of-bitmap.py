#!/usr/bin/env python3
"""Prints the listing a 1-bit bitmap 8 pixels wide must give, worked out from its pixels as
Pillow decodes them: one line per pixel row, top first, 1 where the pixel has the colour of
entry 0 of the bitmap's colour table. Needs Pillow: run it with a python3 that has it.
Usage: listing-of-bitmap.py BITMAP.bmp"""
import struct
import sys

from PIL import Image

FILE_HEADER = 14

path = sys.argv[1]
with open(path, "rb") as f:
    data = f.read()
(info_size,) = struct.unpack_from("<I", data, FILE_HEADER)
blue, green, red = data[FILE_HEADER + info_size : FILE_HEADER + info_size + 3]
image = Image.open(path).convert("RGB")
width, height = image.size
if width != 8:
    sys.exit(f"{path}: {width} pixels wide")
out = sys.stdout.buffer
for y in range(height):
    row = [image.getpixel((x, y)) == (red, green, blue) for x in range(width)]
    out.write(b"\t.db %" + bytes(ord("1") if ink else ord("0") for ink in row) + b"\r\n")
