// What the page shows of one run: its console as the command line prints it and, after a
// success, the sprite drawn from its listing, the listing and its download; after a failure,
// what the message means, in the README's words (kMessageMeanings, from messages.js).
"use strict";

// A new element with these properties (textContent, className...) and children.
function element(tag, properties, children) {
  const node = Object.assign(document.createElement(tag), properties);
  node.append(...(children || []));
  return node;
}

// A link that downloads these bytes as `name`. Its address is kept in `addresses`, to be let
// go when the files shown are replaced.
function downloadLink(name, bytes, text, addresses) {
  const address = URL.createObjectURL(bytes instanceof Blob ? bytes : new Blob([bytes]));
  addresses.push(address);
  return element("a", { href: address, download: name, textContent: text });
}

function consoleView(consoleBytes) {
  return element("pre", {
    className: "console",
    textContent: new TextDecoder().decode(consoleBytes),
  });
}

function countOf(count, one, many) {
  return `${count} ${count === 1 ? one : many}`;
}

// The sprite one pixel per canvas pixel, scaled up by the style sheet: never larger, since
// browsers refuse a canvas taller than 32767 pixels, and the tallest sprite has 16383 rows.
function spriteCanvas(digits) {
  const canvas = element("canvas", { className: "sprite-picture", width: kSpriteWidth });
  canvas.height = digits.length;
  canvas.setAttribute("role", "img");
  canvas.setAttribute(
    "aria-label",
    `The sprite, ${kSpriteWidth} pixels wide and ${countOf(digits.length, "row", "rows")} tall`,
  );
  const image = new ImageData(spritePixels(digits), kSpriteWidth, digits.length);
  canvas.getContext("2d").putImageData(image, 0, 0);
  return canvas;
}

// One line beside each line of the listing: empty, or what is odd about that row.
function rowMarks(digits, long) {
  const marks = new Array(digits.length).fill("");
  for (const { row, digits: count } of long) {
    marks[row - 1] = `row ${row}: ${count} digits: its padding byte is not 0`;
  }
  return marks.join("\n");
}

function listingView(text, digits) {
  const long = longRows(digits);
  const lines = element("pre", { className: "listing", textContent: text.replace(/\r\n/g, "\n") });
  const children = [];
  if (long.length > 0) {
    children.push(
      element("p", {
        className: "long-rows",
        textContent:
          `${countOf(long.length, "row has", "rows have")} more than eight digits, marked beside the listing: ` +
          "a first padding byte that is not 0 stands before the pixels' eight.",
      }),
    );
  }
  const marks =
    long.length > 0
      ? [element("pre", { className: "row-marks", textContent: rowMarks(digits, long) })]
      : [];
  children.push(
    element("div", { className: "scroll" }, [
      element("div", { className: "listing-rows" }, [lines, ...marks]),
    ]),
  );
  return element("div", { className: "sprite-listing" }, children);
}

function spriteView(listing, addresses) {
  const text = new TextDecoder().decode(listing);
  const digits = listingDigits(text);
  const picture =
    digits.length > 0 ? [element("div", { className: "scroll" }, [spriteCanvas(digits)])] : [];
  const figure = element("figure", { className: "sprite-figure" }, [
    ...picture,
    element("figcaption", {
      className: "rows",
      textContent: countOf(digits.length, "row", "rows"),
    }),
  ]);
  const download = element("p", {}, [
    downloadLink("sprite.txt", listing, "Download sprite.txt", addresses),
  ]);
  return element("div", { className: "sprite" }, [
    figure,
    element("div", { className: "sprite-text" }, [listingView(text, digits), download]),
  ]);
}

// The message the console ends with, as kMessageMeanings knows it, or null.
function messageOf(consoleText) {
  const lines = consoleText.split(/\r?\n/);
  for (let at = lines.length - 1; at >= 0; at -= 1) {
    if (kMessageMeanings.has(lines[at])) {
      return lines[at];
    }
  }
  return null;
}

function meaningView(consoleText, exitCode) {
  const message = messageOf(consoleText);
  const text =
    message === null
      ? `The program ended with exit code ${exitCode} and no message this page knows.`
      : `The program says “${message}” when: ${kMessageMeanings.get(message)}.`;
  return element("p", { className: "meaning", textContent: text });
}

// The listing a run of runBitloom made, or null when it failed.
function listingOf(result) {
  return result.exitCode === 0 ? result.files.get("sprite.txt") : null;
}

// The parts that show one run's result.
function runView(result, addresses) {
  const shown = [consoleView(result.console)];
  const listing = listingOf(result);
  if (listing !== null) {
    shown.push(spriteView(listing, addresses));
  } else {
    shown.push(meaningView(new TextDecoder().decode(result.console), result.exitCode));
  }
  return shown;
}
