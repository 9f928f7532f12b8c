#!/usr/bin/env node
// The page's tests in headless Chromium: the page opened from file:// as a user opens it,
// files picked through its own file input (or dropped on it), and what it offers read back as
// the browser saves it. Each case runs in a fresh tab, which must make no request beyond its
// own files, the module's embedded WebAssembly and the files it makes, and raise no error.
// The golden fixtures, the pictures beside their listings or refusals, and the native program
// where it is built (build/bitloom, or BITLOOM_NATIVE_PROGRAM) give what is expected.
// Usage: page-test.js PAGE_FOLDER   (BITLOOM_CHROMIUM names another Chromium)
"use strict";

const childProcess = require("child_process");
const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");
const { launchBrowser, downloadsOf, openPage, pickFiles, download } = require("./browser.js");

const kRepository = path.resolve(__dirname, "../..");
const kFixtures = path.join(kRepository, "tests/fixtures");
const kPictures = path.join(kFixtures, "pictures");
const kSample = path.join(kRepository, "examples/sprite.bmp");
const kNative = process.env.BITLOOM_NATIVE_PROGRAM || path.join(kRepository, "build/bitloom");
const kSpriteWidth = 8;
const kWaitMs = 30000;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "bitloom-page-test-"));

// ---- what is expected

function check(condition, message) {
  if (!condition) {
    throw new Error(message);
  }
}

// What stands at an offset: the line of a text, the next eight bytes in hex of a bitmap.
function bytesAt(bytes, offset) {
  const isText = bytes.every(
    (byte) => byte >= 0x20 || byte === 0x09 || byte === 0x0a || byte === 0x0d,
  );
  if (!isText) {
    return Buffer.from(bytes.subarray(offset, offset + 8)).toString("hex");
  }
  const text = Buffer.from(bytes).toString("latin1");
  const start = text.lastIndexOf("\n", offset - 1) + 1;
  const end = text.indexOf("\n", offset);
  return JSON.stringify(text.slice(start, end === -1 ? text.length : end + 1));
}

function checkBytes(actual, expected, what) {
  const got = Buffer.from(actual);
  if (got.equals(expected)) {
    return;
  }
  let at = 0;
  while (at < got.length && at < expected.length && got[at] === expected[at]) {
    at += 1;
  }
  throw new Error(
    `${what}: ${got.length} bytes where ${expected.length} are expected, first ` +
      `differing at byte ${at}: ${bytesAt(got, at)} where ${bytesAt(expected, at)} is expected`,
  );
}

function linesOf(listing) {
  return listing.toString("latin1").split("\r\n").slice(0, -1);
}

// The bitmap the page must make of a picture that gives this listing: its rows' pixel bytes
// are the digits inverted, 0 for ink.
function bitmapOfListing(listing) {
  return bitmapOfRows(
    linesOf(listing).map((line) => [parseInt(line.slice(-kSpriteWidth), 2) ^ 0xff, 0]),
  );
}

// The bitmap of 8-pixel rows, each [pixel byte, first padding byte], top row first, in the
// one layout that converts, as the page makes it: 2835 pixels a metre, black then white.
function bitmapOfRows(rows) {
  const bitmap = Buffer.alloc(62 + 4 * rows.length);
  bitmap.write("BM", 0, "latin1");
  bitmap.writeUInt32LE(bitmap.length, 2);
  bitmap.writeUInt32LE(62, 10);
  bitmap.writeUInt32LE(40, 14);
  bitmap.writeInt32LE(kSpriteWidth, 18);
  bitmap.writeInt32LE(rows.length, 22);
  bitmap.writeUInt16LE(1, 26);
  bitmap.writeUInt16LE(1, 28);
  bitmap.writeUInt32LE(4 * rows.length, 34);
  bitmap.writeUInt32LE(2835, 38);
  bitmap.writeUInt32LE(2835, 42);
  bitmap.writeUInt32LE(2, 46);
  bitmap.writeUInt32LE(0xffffff, 58);
  rows.forEach(([pixels, padding], top) => {
    bitmap.writeUInt8(pixels, 62 + 4 * (rows.length - 1 - top));
    bitmap.writeUInt8(padding, 62 + 4 * (rows.length - 1 - top) + 1);
  });
  return bitmap;
}

// A file of these bytes under this name, in a folder of its own.
function fileNamed(name, bytes) {
  const folder = fs.mkdtempSync(path.join(scratch, "file-"));
  fs.writeFileSync(path.join(folder, name), bytes);
  return path.join(folder, name);
}

// The native program's run on a copy of the file under `name`: { console, listing }, or null
// where it is not built.
function nativeRun(file, name) {
  if (!fs.existsSync(kNative)) {
    return null;
  }
  const folder = fs.mkdtempSync(path.join(scratch, "native-"));
  fs.copyFileSync(file, path.join(folder, name));
  const run = childProcess.spawnSync(kNative, [name], { cwd: folder });
  const listing = path.join(folder, "sprite.txt");
  return {
    console: run.stdout.toString("latin1"),
    listing: run.status === 0 && fs.existsSync(listing) ? fs.readFileSync(listing) : null,
  };
}

// ---- what the page shows

// The section of the file picked as `name`, waited for until its outcome is known.
async function sectionOf(page, name) {
  await page.waitForFunction(
    (file) =>
      [...document.querySelectorAll("section.file")].some(
        (section) => section.dataset.file === file && section.dataset.outcome !== "converting",
      ),
    { timeout: kWaitMs },
    name,
  );
  return (
    await page.evaluateHandle(
      (file) =>
        [...document.querySelectorAll("section.file")].find(
          (section) => section.dataset.file === file,
        ),
      name,
    )
  ).asElement();
}

function factsOf(section) {
  return section.evaluate((shown) => {
    const canvas = shown.querySelector("canvas");
    return {
      outcome: shown.dataset.outcome,
      text: shown.textContent,
      consoles: [...shown.querySelectorAll("pre.console")].map((pre) => pre.textContent),
      downloads: [...shown.querySelectorAll("a[download]")].map((link) => link.download),
      buttons: [...shown.querySelectorAll("button")].map((button) => button.textContent),
      canvas: canvas && {
        width: canvas.width,
        height: canvas.height,
        shownWidth: canvas.getBoundingClientRect().width,
      },
    };
  });
}

async function linkIn(holder, name) {
  const link = (
    await holder.evaluateHandle(
      (shown, file) =>
        [...shown.querySelectorAll("a[download]")].find((a) => a.download === file) || null,
      name,
    )
  ).asElement();
  check(link !== null, `no download of ${name} is offered`);
  return link;
}

async function downloadFrom(context, holder, name) {
  const saved = await download(context.downloads, await linkIn(holder, name));
  check(saved.name === name, `the link for ${name} saved ${saved.name}`);
  return saved.bytes;
}

// The canvas's pixels as digits, a string per row, "1" for black and "0" for white.
function drawnDigits(section) {
  return section.evaluate((shown) => {
    const canvas = shown.querySelector("canvas");
    const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    const rows = [];
    for (let y = 0; y < canvas.height; y += 1) {
      let row = "";
      for (let x = 0; x < canvas.width; x += 1) {
        const at = 4 * (y * canvas.width + x);
        const rgba = [...pixels.subarray(at, at + 4)].join(",");
        row += { "0,0,0,255": "1", "255,255,255,255": "0" }[rgba] || "?";
      }
      rows.push(row);
    }
    return rows;
  });
}

// The console shown last ends with the message.
function checkLastMessage(facts, message) {
  const shown = facts.consoles[facts.consoles.length - 1] || "";
  const lines = shown.split("\n").filter((line) => line !== "");
  check(
    lines[lines.length - 1] === message,
    `the console does not end with ${message}: ${JSON.stringify(shown)}`,
  );
}

// A section that converted: its sprite.txt download is the listing, and its picture, one
// canvas pixel per sprite pixel scaled up, is drawn from the listing's last eight digits.
async function checkConverted(context, section, listing) {
  const facts = await factsOf(section);
  check(
    facts.outcome === "converted",
    `the file is ${facts.outcome}, not converted: ${facts.text}`,
  );
  checkLastMessage(facts, "sprite.txt created successfully!");
  checkBytes(await downloadFrom(context, section, "sprite.txt"), listing, "sprite.txt");
  const rows = linesOf(listing).length;
  check(facts.text.includes(`${rows} rows`), `the section does not say "${rows} rows"`);
  check(
    facts.canvas !== null && facts.canvas.width === kSpriteWidth && facts.canvas.height === rows,
    `the canvas is ${JSON.stringify(facts.canvas)}, not ${kSpriteWidth} by ${rows}`,
  );
  check(
    facts.canvas.shownWidth >= 4 * kSpriteWidth,
    `the sprite is shown ${facts.canvas.shownWidth} pixels wide, too small to see its pixels`,
  );
  const expected = linesOf(listing).map((line) => line.slice(-kSpriteWidth));
  const drawn = await drawnDigits(section);
  const wrong = drawn.findIndex((row, at) => row !== expected[at]);
  check(
    wrong === -1,
    `row ${wrong + 1} is drawn ${drawn[wrong]} for the listing's ${expected[wrong]}`,
  );
  return facts;
}

// A section the program refused: its message in the console, what the message means in the
// README's words, and no listing.
async function checkRefused(context, section, message) {
  const facts = await factsOf(section);
  const meaning = await context.page.evaluate((shown) => kMessageMeanings.get(shown), message);
  check(facts.outcome === "refused", `the file is ${facts.outcome}, not refused`);
  checkLastMessage(facts, message);
  check(
    typeof meaning === "string" && meaning.length > 0 && facts.text.includes(meaning),
    `the section does not say what ${message} means (${meaning})`,
  );
  check(!facts.downloads.includes("sprite.txt") && facts.canvas === null, "a listing is offered");
  return facts;
}

// The page's console is the native program's, where that is built.
function checkConsole(facts, native) {
  if (native !== null) {
    check(
      facts.consoles[facts.consoles.length - 1] === native.console,
      `the console is ${JSON.stringify(facts.consoles)}, the native program's ${JSON.stringify(native.console)}`,
    );
  }
}

// ---- the cases

const cases = [];
function test(name, run) {
  cases.push({ name, run });
}

function filesBeside(folder, extension) {
  return fs
    .readdirSync(folder)
    .filter((name) => name.endsWith(extension))
    .sort()
    .map((name) => name.slice(0, -extension.length));
}

function pictureOf(stem) {
  const name = fs
    .readdirSync(kPictures)
    .find(
      (file) =>
        path.parse(file).name === stem &&
        ![".listing", ".refusal", ".py"].includes(path.extname(file)),
    );
  check(name !== undefined, `no picture beside ${stem}'s listing`);
  return name;
}

const goldenBitmaps = filesBeside(kFixtures, ".bmp");
for (const stem of goldenBitmaps) {
  const bitmap = path.join(kFixtures, `${stem}.bmp`);
  const listingPath = path.join(kFixtures, `${stem}.listing`);
  if (fs.existsSync(listingPath)) {
    test(`fixture ${stem}.bmp converts to its listing`, async (context) => {
      await pickFiles(context.page, [bitmap]);
      const section = await sectionOf(context.page, `${stem}.bmp`);
      checkConsole(
        await checkConverted(context, section, fs.readFileSync(listingPath)),
        nativeRun(bitmap, `${stem}.bmp`),
      );
    });
  } else {
    test(`fixture ${stem}.bmp is refused as Invalid fileformat!`, async (context) => {
      await pickFiles(context.page, [bitmap]);
      const section = await sectionOf(context.page, `${stem}.bmp`);
      checkConsole(
        await checkRefused(context, section, "Invalid fileformat!"),
        nativeRun(bitmap, `${stem}.bmp`),
      );
    });
  }
}

// Files the program itself refuses, as on the command line.
const refusedFiles = [
  { name: "sprite.txt", bytes: fs.readFileSync(kSample), message: "Error opening file!" },
  { name: "sprite.tmp", bytes: fs.readFileSync(kSample), message: "Error opening file!" },
  { name: "empty.bmp", bytes: Buffer.alloc(0), message: "Invalid fileformat!" },
  { name: "notes.txt", bytes: Buffer.from("no sprite\r\n"), message: "Invalid fileformat!" },
];
for (const file of refusedFiles) {
  test(`a picked ${file.name} of ${file.bytes.length} bytes is refused with ${file.message}`, async (context) => {
    const picked = fileNamed(file.name, file.bytes);
    await pickFiles(context.page, [picked]);
    const section = await sectionOf(context.page, file.name);
    checkConsole(await checkRefused(context, section, file.message), nativeRun(picked, file.name));
  });
}

for (const stem of filesBeside(kPictures, ".listing")) {
  test(`picture ${stem} is made into ${stem}.bmp, which converts to its listing`, async (context) => {
    const name = pictureOf(stem);
    const listing = fs.readFileSync(path.join(kPictures, `${stem}.listing`));
    await pickFiles(context.page, [path.join(kPictures, name)]);
    const section = await sectionOf(context.page, name);
    await checkConverted(context, section, listing);
    const made = fileNamed(`${stem}.bmp`, await downloadFrom(context, section, `${stem}.bmp`));
    checkBytes(fs.readFileSync(made), bitmapOfListing(listing), `${stem}.bmp`);
    const native = nativeRun(made, `${stem}.bmp`);
    check(
      native === null || (native.listing !== null && native.listing.equals(listing)),
      `the native program makes of ${stem}.bmp ${native && native.console}`,
    );
  });
}

for (const stem of filesBeside(kPictures, ".refusal")) {
  test(`picture ${stem} is refused, saying why`, async (context) => {
    const name = pictureOf(stem);
    const sentence = fs.readFileSync(path.join(kPictures, `${stem}.refusal`), "utf8").trim();
    await pickFiles(context.page, [path.join(kPictures, name)]);
    const facts = await factsOf(await sectionOf(context.page, name));
    check(facts.outcome === "refused", `the picture is ${facts.outcome}`);
    check(facts.text.includes(sentence), `the section does not say "${sentence}": ${facts.text}`);
    check(facts.downloads.length === 0 && facts.canvas === null, `it offers ${facts.downloads}`);
  });
}

test("a refused bitmap the browser reads offers to make one, and makes it only when asked", async (context) => {
  const name = "checker-imagemagick-rgb.bmp";
  const listing = fs.readFileSync(path.join(kFixtures, "checker-imagemagick.listing"));
  await pickFiles(context.page, [path.join(kFixtures, name)]);
  const section = await sectionOf(context.page, name);
  const before = await checkRefused(context, section, "Invalid fileformat!");
  check(
    before.buttons.includes("Make a 1-bit bitmap from it"),
    `the buttons are ${before.buttons}`,
  );
  check(
    before.downloads.length === 0,
    `before the button is pressed it offers ${before.downloads}`,
  );
  // Pressed from the keyboard.
  await (await section.$("button")).focus();
  await context.page.keyboard.press("Enter");
  await context.page.waitForFunction(
    (shown) => shown.dataset.outcome === "converted",
    { timeout: kWaitMs },
    section,
  );
  await checkConverted(context, section, listing);
  const made = fileNamed(
    name,
    await downloadFrom(context, section, "checker-imagemagick-rgb-1bit.bmp"),
  );
  checkBytes(fs.readFileSync(made), bitmapOfListing(listing), "the bitmap made");
  const native = nativeRun(made, "made.bmp");
  check(
    native === null || (native.listing !== null && native.listing.equals(listing)),
    "the native program does not convert the bitmap made",
  );
  const all = await downloadFrom(context, await context.page.$("#all-files"), "SPRITES.INC");
  checkBytes(all, Buffer.concat([Buffer.from(`; ${name}\r\n`), listing]), "SPRITES.INC");
});

test("several files give SPRITES.INC of those that converted, in the order picked", async (context) => {
  const picked = [
    path.join(kFixtures, "arrow-netpbm.bmp"),
    path.join(kFixtures, "wide-imagemagick.bmp"),
    path.join(kPictures, "rocket-rgba-clear-black.png"),
    path.join(kPictures, "wide.png"),
    path.join(kFixtures, "checker-imagemagick.bmp"),
  ];
  const listings = {
    "arrow-netpbm.bmp": path.join(kFixtures, "arrow-netpbm.listing"),
    "rocket-rgba-clear-black.png": path.join(kPictures, "rocket-rgba-clear-black.listing"),
    "checker-imagemagick.bmp": path.join(kFixtures, "checker-imagemagick.listing"),
  };
  await pickFiles(context.page, picked);
  const headings = await context.page.$$eval("section.file", (shown) =>
    shown.map((section) => section.dataset.file),
  );
  check(
    JSON.stringify(headings) === JSON.stringify(picked.map((file) => path.basename(file))),
    `the sections are ${headings}`,
  );
  const expected = Buffer.concat(
    Object.entries(listings).flatMap(([name, listing]) => [
      Buffer.from(`; ${name}\r\n`),
      fs.readFileSync(listing),
    ]),
  );
  const summary = await context.page.$("#all-files");
  checkBytes(await downloadFrom(context, summary, "SPRITES.INC"), expected, "SPRITES.INC");
  const text = await summary.evaluate((shown) => shown.textContent);
  check(
    text.includes("wide-imagemagick.bmp, wide.png"),
    `the summary does not name the two that did not convert: ${text}`,
  );
});

test("a name with a line end in it stays one comment line in SPRITES.INC", async (context) => {
  const listing = fs.readFileSync(path.join(kFixtures, "arrow-netpbm.listing"));
  const name = "ship\n\t.db %11111111\r.bmp";
  const bitmap = fs.readFileSync(path.join(kFixtures, "arrow-netpbm.bmp"));
  await pickFiles(context.page, [fileNamed(name, bitmap)]);
  const all = await downloadFrom(context, await context.page.$("#all-files"), "SPRITES.INC");
  const comment = Buffer.from("; ship??.db %11111111?.bmp\r\n");
  checkBytes(all, Buffer.concat([comment, listing]), "SPRITES.INC");
});

test("a padding byte that is not 0 shows in the listing, is marked, and is not drawn", async (context) => {
  // Each row: pixel byte, first padding byte, and the line the README's rule gives.
  const rows = [
    [0x3c, 0x00, "11000011"],
    [0x81, 0x01, "101111110"],
    [0xf0, 0x80, "1000000100001111"],
    [0x0f, 0xff, "11110000"],
  ];
  const listing = Buffer.from(rows.map(([, , digits]) => `\t.db %${digits}\r\n`).join(""));
  const bitmap = fileNamed("padded.bmp", bitmapOfRows(rows));
  const native = nativeRun(bitmap, "padded.bmp");
  check(
    native === null || (native.listing !== null && native.listing.equals(listing)),
    `the native program's listing is ${native && native.listing}`,
  );
  await pickFiles(context.page, [bitmap]);
  const facts = await checkConverted(context, await sectionOf(context.page, "padded.bmp"), listing);
  const marks = facts.text.match(/row \d+: \d+ digits: its padding byte is not 0/g) || [];
  const expected = [
    "row 2: 9 digits: its padding byte is not 0",
    "row 3: 16 digits: its padding byte is not 0",
  ];
  check(
    JSON.stringify(marks) === JSON.stringify(expected),
    `the rows marked are ${JSON.stringify(marks)}`,
  );
});

test("files dropped on the page replace those picked, and Tab reaches the file input first", async (context) => {
  const { page } = context;
  await page.keyboard.press("Tab");
  const focused = await page.evaluate(() => document.activeElement.id);
  check(focused === "files", `the first Tab stop is #${focused}`);
  await pickFiles(page, [kSample]);
  const dropped = [
    { name: "arrow.bmp", bytes: [...fs.readFileSync(path.join(kFixtures, "arrow-netpbm.bmp"))] },
    { name: "fish.png", bytes: [...fs.readFileSync(path.join(kPictures, "fish-grey.png"))] },
  ];
  await page.evaluate((files) => {
    const transfer = new DataTransfer();
    for (const file of files) {
      transfer.items.add(new File([new Uint8Array(file.bytes)], file.name));
    }
    document
      .querySelector("main")
      .dispatchEvent(
        new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }),
      );
  }, dropped);
  await page.waitForSelector('#results[data-batch="2"]', { timeout: kWaitMs });
  const shown = await page.$$eval("section.file", (sections) =>
    sections.map((section) => `${section.dataset.file} ${section.dataset.outcome}`),
  );
  check(
    JSON.stringify(shown) === JSON.stringify(["arrow.bmp converted", "fish.png converted"]),
    `the page shows ${shown}`,
  );
  await checkConverted(
    context,
    await sectionOf(page, "fish.png"),
    fs.readFileSync(path.join(kPictures, "fish-grey.listing")),
  );
});

test("a file changed after it was picked is refused, saying it could not be read", async (context) => {
  // A large file first, so that the second is read well after it has changed.
  const first = fileNamed("large.bmp", Buffer.concat([Buffer.from("BM"), Buffer.alloc(16 << 20)]));
  const changed = fileNamed("changed.bmp", fs.readFileSync(kSample));
  const input = await context.page.$("#files");
  await input.uploadFile(first, changed);
  fs.appendFileSync(changed, "more");
  const facts = await factsOf(await sectionOf(context.page, "changed.bmp"));
  check(facts.outcome === "refused", `the changed file is ${facts.outcome}`);
  check(facts.text.includes("changed.bmp could not be read"), `the section says ${facts.text}`);
  check(facts.downloads.length === 0, `it offers ${facts.downloads}`);
});

test("the page's policy lets it reach no network", async (context) => {
  const outcome = await context.page.evaluate(async () => {
    const refused = [];
    document.addEventListener("securitypolicyviolation", (event) =>
      refused.push(event.effectiveDirective),
    );
    const fetched = await fetch("http://127.0.0.1:9/").then(
      () => true,
      () => false,
    );
    await new Promise((resolve) => setTimeout(resolve, 100));
    return { fetched, refused };
  });
  check(
    !outcome.fetched && outcome.refused.includes("connect-src"),
    `a fetch of the network gives ${JSON.stringify(outcome)}`,
  );
  // The browser's own report of the refusal is what this case asked for.
  const others = context.problems.filter((problem) => !problem.includes("Content Security Policy"));
  context.problems.splice(0, context.problems.length, ...others);
});

// A static web server of the page's folder on a port of the loopback interface: its address.
function serve(folder) {
  const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };
  const server = http.createServer((request, response) => {
    const file = path.join(
      folder,
      path.basename(new URL(request.url, "http://localhost").pathname),
    );
    if (!fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {
      "Content-Type": types[path.extname(file)] || "application/octet-stream",
    });
    response.end(fs.readFileSync(file));
  });
  return new Promise((resolve) =>
    server.listen(0, "127.0.0.1", () =>
      resolve({ server, address: `http://127.0.0.1:${server.address().port}/index.html` }),
    ),
  );
}

test("the page works the same served by a static web server", async (context) => {
  const { server, address } = await serve(context.pageFolder);
  const served = await openPage(context.browser, null, address);
  try {
    await pickFiles(served.page, [path.join(kFixtures, "arrow-netpbm.bmp")]);
    const section = await sectionOf(served.page, "arrow-netpbm.bmp");
    await checkConverted(
      { ...context, page: served.page },
      section,
      fs.readFileSync(path.join(kFixtures, "arrow-netpbm.listing")),
    );
    check(served.problems.length === 0, `the page served made ${served.problems.join("; ")}`);
  } finally {
    await served.page.close();
    server.close();
  }
});

// ---- running them

async function runCase(browser, downloads, pageFolder, testCase) {
  const { page, problems } = await openPage(browser, pageFolder);
  try {
    await testCase.run({ browser, pageFolder, page, downloads, problems });
    check(problems.length === 0, `the page made ${problems.join("; ")}`);
  } finally {
    await page.close();
  }
}

async function main() {
  const pageFolder = process.argv[2];
  if (!pageFolder || !fs.existsSync(path.join(pageFolder, "index.html"))) {
    console.error("usage: page-test.js PAGE_FOLDER   (the folder of the page's index.html)");
    return 2;
  }
  if (!fs.existsSync(kNative)) {
    console.log(
      `note: no native program at ${kNative}: consoles and made bitmaps are not compared with it`,
    );
  }
  const browser = await launchBrowser();
  const downloads = await downloadsOf(browser);
  let failed = 0;
  try {
    for (const testCase of cases) {
      try {
        await runCase(browser, downloads, pageFolder, testCase);
        console.log(`ok      ${testCase.name}`);
      } catch (error) {
        failed += 1;
        console.log(`FAILED  ${testCase.name}: ${error.message}`);
      }
    }
  } finally {
    await browser.close();
    fs.rmSync(downloads.folder, { recursive: true, force: true });
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  console.log(`${cases.length} cases, ${failed} failed`);
  return failed === 0 ? 0 : 1;
}

main().then(
  (code) => {
    process.exitCode = code;
  },
  (error) => {
    console.error(`page-test: ${error.stack || error}`);
    process.exitCode = 1;
  },
);
