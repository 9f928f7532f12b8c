// SPRITES.INC, made as the README's batch files make it: for each sprite that converted, in
// the order the files were picked, a line "; NAME" with the name the file was picked by, then
// its listing as it is, every line ending in CR LF.
"use strict";

// A name as its comment line shows it: a file's name may hold a line end or another control
// character, which would end the comment and put the rest of the name where the assembler
// reads code, so each is shown as "?".
function commentName(name) {
  return name.replace(/[\u0000-\u001f\u007f]/g, "?");
}

// SPRITES.INC of these sprites, each { name, listing: Uint8Array }, as a file to offer.
function spritesInc(sprites) {
  const encoder = new TextEncoder();
  const parts = [];
  for (const sprite of sprites) {
    parts.push(encoder.encode(`; ${commentName(sprite.name)}\r\n`), sprite.listing);
  }
  return new Blob(parts, { type: "text/plain" });
}
