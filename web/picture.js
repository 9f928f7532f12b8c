// The picture rule: how a picture the browser can decode (PNG, GIF, JPEG, WebP, or a bitmap
// of another layout) becomes a sprite bitmap that converts. This is the one place the page
// holds it, and tests/fixtures/pictures/make-pictures.py works out the listings it must give:
//  - the picture is put over white, so a transparent pixel is paper whatever colour it
//    stores and a half-transparent one is blended with white;
//  - a pixel is ink when its Rec. 601 luma, 0.299 R + 0.587 G + 0.114 B, is below 128, and
//    paper otherwise, with no dithering;
//  - it must be 8 pixels wide and at most 16383 rows tall;
//  - the bitmap is the one layout the program converts, with black at colour index 0, so
//    that ink becomes a 1 digit.
"use strict";

const kMaxSpriteRows = 16383;
const kBitmapDataOffset = 14 + 40 + 2 * 4;
const kBitmapRowBytes = 4;
const kPixelsPerMetre = 2835;

// The picture as its file stores it, or null when the browser cannot decode it. No colour
// management: the stored colours are the ones the rule reads.
async function decodedPicture(blob) {
  try {
    return await createImageBitmap(blob, {
      colorSpaceConversion: "none",
      premultiplyAlpha: "none",
    });
  } catch (error) {
    return null;
  }
}

// Why a picture of this size makes no sprite, or null when it makes one.
function pictureSizeRefusal(name, width, height) {
  if (width !== kSpriteWidth) {
    return `${name} is ${width} pixels wide; a sprite is ${kSpriteWidth} pixels wide`;
  }
  if (height > kMaxSpriteRows) {
    return `${name} is ${height} rows tall; a sprite has at most ${kMaxSpriteRows} rows`;
  }
  return null;
}

// The RGBA pixels of the picture put over white.
function pixelsOverWhite(picture) {
  const canvas = document.createElement("canvas");
  canvas.width = picture.width;
  canvas.height = picture.height;
  const context = canvas.getContext("2d", { willReadFrequently: true });
  context.fillStyle = "#ffffff";
  context.fillRect(0, 0, canvas.width, canvas.height);
  context.drawImage(picture, 0, 0);
  return context.getImageData(0, 0, canvas.width, canvas.height).data;
}

// Whether a colour is ink: its luma below 128, in whole numbers so that no rounding decides.
function isInk(red, green, blue) {
  return 299 * red + 587 * green + 114 * blue < 128000;
}

// Each row's pixel byte, top row first: the leftmost pixel in the top bit, 0 for ink (colour
// index 0, black) and 1 for paper (index 1, white).
function pixelBytes(pixels, rows) {
  const bytes = new Uint8Array(rows);
  for (let y = 0; y < rows; y += 1) {
    let byte = 0;
    for (let x = 0; x < kSpriteWidth; x += 1) {
      const at = 4 * (y * kSpriteWidth + x);
      const paper = isInk(pixels[at], pixels[at + 1], pixels[at + 2]) ? 0 : 1;
      byte = (byte << 1) | paper;
    }
    bytes[y] = byte;
  }
  return bytes;
}

// The bitmap of these pixel bytes (top row first): a 14-byte file header, a 40-byte info
// header, a colour table of black then white, and the rows bottom-up, 4 bytes each with
// three zero padding bytes.
function spriteBitmap(rowBytes) {
  const rows = rowBytes.length;
  const bitmap = new Uint8Array(kBitmapDataOffset + kBitmapRowBytes * rows);
  const fields = new DataView(bitmap.buffer);
  bitmap.set([0x42, 0x4d]);
  fields.setUint32(2, bitmap.length, true);
  fields.setUint32(10, kBitmapDataOffset, true);
  fields.setUint32(14, 40, true);
  fields.setInt32(18, kSpriteWidth, true);
  fields.setInt32(22, rows, true);
  fields.setUint16(26, 1, true);
  fields.setUint16(28, 1, true);
  fields.setUint32(34, kBitmapRowBytes * rows, true);
  fields.setInt32(38, kPixelsPerMetre, true);
  fields.setInt32(42, kPixelsPerMetre, true);
  fields.setUint32(46, 2, true);
  // Colour 0 is black, (0, 0, 0, 0), as the array already holds; colour 1 is white.
  bitmap.set([255, 255, 255, 0], kBitmapDataOffset - 4);
  rowBytes.forEach((byte, y) => {
    bitmap[kBitmapDataOffset + kBitmapRowBytes * (rows - 1 - y)] = byte;
  });
  return bitmap;
}

// The sprite bitmap made of a decoded picture named `name`: { bitmap } when it makes one,
// { refusal } with the sentence that says why not otherwise.
function bitmapOfPicture(name, picture) {
  const refusal = pictureSizeRefusal(name, picture.width, picture.height);
  if (refusal !== null) {
    return { refusal };
  }
  const rows = picture.height;
  return { bitmap: spriteBitmap(pixelBytes(pixelsOverWhite(picture), rows)) };
}
