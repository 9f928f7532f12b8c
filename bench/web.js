#!/usr/bin/env node
// The page's benchmark, in headless Chromium (not a test: it prints figures beside their
// goals): how soon the page is ready after it is opened from file://, what one conversion
// costs (a fresh instance of the module each, as the page runs them), how long the tallest
// sprite, 8 x 16383, takes from its pick to its picture, listing and download shown, and the
// sizes of the page's files. Needs `npm ci --prefix tests/web`.
// Usage: bench/web.js [PAGE_FOLDER] [RUNS]   (default build-web/page, 50 runs)
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");
const { launchBrowser, openPage, pickFiles } = require("../tests/web/browser.js");

const kSample = path.join(__dirname, "../examples/sprite.bmp");
const kTallestPicture = path.join(__dirname, "../tests/fixtures/pictures/tallest");
const kTallestRows = 16383;
const kPageLimit = 256 * 1024;
const kLoads = 11;
const kTallestPicks = 5;
const kSamplePicks = 21;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// The tallest sprite, as bench/bitmaps.sh makes it: every row the pixel byte 0x3C.
function tallestSprite() {
  const bitmap = Buffer.alloc(62 + 4 * kTallestRows);
  bitmap.write("BM", 0, "latin1");
  bitmap.writeUInt32LE(bitmap.length, 2);
  bitmap.writeUInt32LE(62, 10);
  bitmap.writeUInt32LE(40, 14);
  bitmap.writeInt32LE(8, 18);
  bitmap.writeInt32LE(kTallestRows, 22);
  bitmap.writeUInt16LE(1, 26);
  bitmap.writeUInt16LE(1, 28);
  bitmap.writeUInt32LE(4 * kTallestRows, 34);
  bitmap.writeUInt32LE(2835, 38);
  bitmap.writeUInt32LE(2835, 42);
  bitmap.writeUInt32LE(2, 46);
  bitmap.writeUInt32LE(0xffffff, 58);
  for (let row = 0; row < kTallestRows; row += 1) {
    bitmap.writeUInt8(0x3c, 62 + 4 * row);
  }
  return bitmap;
}

// Milliseconds from the start of navigation to the page's "ready" mark, over fresh tabs.
async function readyTimes(browser, pageFolder) {
  const times = [];
  for (let load = 0; load < kLoads; load += 1) {
    const { page } = await openPage(browser, pageFolder);
    times.push(
      await page.evaluate(() => performance.getEntriesByName("bitloom-ready")[0].startTime),
    );
    await page.close();
  }
  return times;
}

// Milliseconds of each conversion of the sample, a fresh instance each, the first one apart.
function conversionTimes(page, sample, runs) {
  return page.evaluate(
    async (bytes, count) => {
      const file = [{ name: "sprite.bmp", bytes: new Uint8Array(bytes) }];
      const times = [];
      for (let run = 0; run <= count; run += 1) {
        const start = performance.now();
        await runBitloom(createBitloom, file, ["sprite.bmp"], {});
        times.push(performance.now() - start);
      }
      return times;
    },
    [...sample],
    runs,
  );
}

// Milliseconds from the pick of a file to the page shown with it, and to the next frame
// painted after that; and whether the listing offered is `expected`.
async function pickTime(page, file, expected) {
  await pickFiles(page, [file]);
  return page.evaluate(async (wanted) => {
    const picked = performance.getEntriesByName("bitloom-picked").pop().startTime;
    const shown = performance.getEntriesByName("bitloom-shown").pop();
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    const painted = performance.now() - picked;
    const link = document.querySelector('section.file a[download="sprite.txt"]');
    const listing =
      link === null ? "" : document.querySelector("section.file pre.listing").textContent;
    return { shown: shown.duration, painted, right: link !== null && listing === wanted };
  }, expected);
}

// The times of `count` picks of a bitmap. Two copies are picked by turns, since a pick of
// the file already picked changes nothing.
async function picksOf(page, work, stem, bitmap, listing, count, extension = ".bmp") {
  const copies = [`${stem}${extension}`, `${stem}-again${extension}`].map((name) =>
    path.join(work, name),
  );
  copies.forEach((copy) => fs.writeFileSync(copy, bitmap));
  const picks = [];
  for (let pick = 0; pick < count; pick += 1) {
    picks.push(await pickTime(page, copies[pick % 2], listing));
  }
  return picks;
}

function pageSizes(pageFolder) {
  return fs
    .readdirSync(pageFolder)
    .sort()
    .map((name) => [name, fs.statSync(path.join(pageFolder, name)).size]);
}

function row(figure, measured, goal) {
  console.log(`| ${figure} | ${measured} | ${goal} |`);
}

const ms = (value) => `${value.toFixed(1)} ms`;

const kSampleListing =
  "\t.db %00111100\n\t.db %01111110\n" +
  "\t.db %11011011\n".repeat(2) +
  "\t.db %11111111\n".repeat(3) +
  "\t.db %10110110\n";

// Every figure, measured in one browser.
async function measure(browser, pageFolder, runs, work) {
  const ready = await readyTimes(browser, pageFolder);
  const { page } = await openPage(browser, pageFolder);
  const conversions = await conversionTimes(page, fs.readFileSync(kSample), runs);
  const sample = await picksOf(
    page,
    work,
    "sprite",
    fs.readFileSync(kSample),
    kSampleListing,
    kSamplePicks,
  );
  const tallest = await picksOf(
    page,
    work,
    "tallest",
    tallestSprite(),
    "\t.db %11000011\n".repeat(kTallestRows),
    kTallestPicks,
  );
  const pictureListing = fs
    .readFileSync(`${kTallestPicture}.listing`, "latin1")
    .replace(/\r\n/g, "\n");
  const picture = await picksOf(
    page,
    work,
    "picture",
    fs.readFileSync(`${kTallestPicture}.png`),
    pictureListing,
    kTallestPicks,
    ".png",
  );
  await page.close();
  return { ready, conversions, sample, tallest, picture, sizes: pageSizes(pageFolder) };
}

function report(figures, runs) {
  const shown = (picks) => ms(median(picks.map((pick) => pick.shown)));
  const { ready, conversions, sizes } = figures;
  console.log("| figure | measured | goal |");
  console.log("|---|---|---|");
  row(
    `page ready from file://, median of ${kLoads} loads (first load)`,
    `${ms(median(ready))} (${ms(ready[0])})`,
    "at most 100 ms",
  );
  row(
    `one conversion, a fresh instance, median of ${runs} after the first (first)`,
    `${ms(median(conversions.slice(1)))} (${ms(conversions[0])})`,
    "at most 5 ms",
  );
  row(
    `the sample, pick to converted, drawn and listed, median of ${kSamplePicks}`,
    shown(figures.sample),
    "",
  );
  row(
    `tallest sprite, 8 x ${kTallestRows}: pick to converted, drawn and listed, median of ${kTallestPicks}`,
    shown(figures.tallest),
    "at most 300 ms",
  );
  // An upper bound: it holds the browser driver's own round trip too.
  row(
    "the same, to the next frame painted",
    ms(median(figures.tallest.map((pick) => pick.painted))),
    "",
  );
  row(
    "tallest picture (tests/fixtures/pictures/tallest.png): pick to made, converted, drawn and listed",
    shown(figures.picture),
    "",
  );
  const right = [...figures.sample, ...figures.tallest, ...figures.picture].every(
    (pick) => pick.right,
  );
  row("the listings shown as expected", right ? "yes" : "no", "yes");
  for (const [name, size] of sizes) {
    row(`size of ${name}`, `${size} bytes`, "");
  }
  row(
    "the page's files in all",
    `${sizes.reduce((sum, [, size]) => sum + size, 0)} bytes`,
    `at most ${kPageLimit} bytes`,
  );
}

async function main() {
  const pageFolder = process.argv[2] || path.join(__dirname, "../build-web/page");
  const runs = Number(process.argv[3] || 50);
  const browser = await launchBrowser();
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "bitloom-bench-web-"));
  try {
    report(await measure(browser, pageFolder, runs, work), runs);
  } finally {
    await browser.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(`bench/web.js: ${error.stack || error}`);
  process.exitCode = 1;
});
