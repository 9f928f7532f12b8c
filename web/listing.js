// What the page reads back from a listing, sprite.txt as the program wrote it. The picture of
// the sprite and the marks beside its rows are taken from these digits rather than from the
// bitmap, so that they show what the listing says.
"use strict";

const kSpriteWidth = 8;

// The binary digits of each line of a listing ("\t.db %00111100" and CR LF), top row first.
function listingDigits(text) {
  const lines = text.split("\r\n");
  if (lines[lines.length - 1] === "") {
    lines.pop();
  }
  return lines.map((line) => line.slice(line.indexOf("%") + 1));
}

// The rows, counted from 1 at the top, whose line has more than eight digits: the program
// writes a first padding byte that is not 0 (or 0xFF) before the pixels' eight.
function longRows(digits) {
  const rows = [];
  digits.forEach((row, index) => {
    if (row.length > kSpriteWidth) {
      rows.push({ row: index + 1, digits: row.length });
    }
  });
  return rows;
}

// The RGBA pixels of the sprite, one per digit: the last eight digits of each line are its
// pixels, leftmost first, 1 for ink (black) and 0 for paper (white).
function spritePixels(digits) {
  const pixels = new Uint8ClampedArray(kSpriteWidth * 4 * digits.length);
  digits.forEach((row, y) => {
    const last = row.slice(-kSpriteWidth);
    for (let x = 0; x < kSpriteWidth; x += 1) {
      const at = 4 * (y * kSpriteWidth + x);
      const value = last[x] === "1" ? 0 : 255;
      pixels[at] = value;
      pixels[at + 1] = value;
      pixels[at + 2] = value;
      pixels[at + 3] = 255;
    }
  });
  return pixels;
}
