// The page in headless Chromium, driven as a user drives it, for the page's tests and its
// benchmark: opened from file://, files picked through its own file input, downloads saved by
// the browser into a folder of the caller's. Everything the page asks the browser to fetch and
// every error it raises is kept, for the caller to check.
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");
const { pathToFileURL } = require("url");
const puppeteer = require("puppeteer-core");

// Without these Chromium reaches for its vendor's hosts at every start.
const kQuietFlags = [
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--no-first-run",
];
// The schemes the page may load from besides its own web server, if it has one: its own
// folder, the module's embedded WebAssembly and the files it makes.
const kOwnSchemes = ["file:", "data:", "blob:"];
const kWaitMs = 30000;

function launchBrowser() {
  // As root Chromium starts only with its sandbox off; users are not root, so it stays on.
  const asRoot = process.getuid?.() === 0;
  return puppeteer.launch({
    executablePath: process.env.BITLOOM_CHROMIUM || "/usr/bin/chromium-headless-shell",
    headless: "shell",
    args: asRoot ? [...kQuietFlags, "--no-sandbox"] : kQuietFlags,
  });
}

// The browser's downloads, saved under their ids in a folder of their own.
async function downloadsOf(browser) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "bitloom-downloads-"));
  const cdp = await browser.target().createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", {
    behavior: "allowAndName",
    downloadPath: folder,
    eventsEnabled: true,
  });
  return { folder, cdp };
}

// Opens the page in a new tab, from file:// when given its folder, and waits until it says it
// is ready.
async function openPage(
  browser,
  pageFolder,
  address = pathToFileURL(path.join(path.resolve(pageFolder), "index.html")).href,
) {
  const page = await browser.newPage();
  const problems = [];
  const server = /^https?:/.test(address) ? new URL(address).origin : null;
  page.on("request", (request) => {
    const asked = new URL(request.url());
    if (!kOwnSchemes.includes(asked.protocol) && (server === null || asked.origin !== server)) {
      problems.push(`a request for ${request.url()}`);
    }
  });
  page.on("pageerror", (error) => problems.push(`an error: ${error.message}`));
  page.on("console", (message) => {
    if (message.type() === "error" || message.type() === "warn") {
      problems.push(`a console ${message.type()}: ${message.text()}`);
    }
  });
  await page.goto(address);
  await page.waitForSelector("body[data-ready]", { timeout: kWaitMs });
  return { page, problems };
}

// Picks the files through the page's file input, as a user does, and waits until every
// section is shown.
async function pickFiles(page, paths) {
  const before = await page.$eval("#results", (results) => Number(results.dataset.batch || 0));
  const input = await page.$("#files");
  await input.uploadFile(...paths);
  await page.waitForSelector(`#results[data-batch="${before + 1}"]`, { timeout: kWaitMs });
}

// Clicks a download link and waits for the browser to save the file: { name, bytes }.
function download(downloads, link) {
  return new Promise((resolve, reject) => {
    let guid = null;
    let name = null;
    const timer = setTimeout(() => finish(new Error("no download finished")), kWaitMs);
    const begin = (event) => {
      guid = event.guid;
      name = event.suggestedFilename;
    };
    const progress = (event) => {
      if (event.guid !== guid) {
        return;
      }
      if (event.state === "completed") {
        finish(null, { name, bytes: fs.readFileSync(path.join(downloads.folder, guid)) });
      } else if (event.state === "canceled") {
        finish(new Error(`the download of ${name} was cancelled`));
      }
    };
    function finish(error, saved) {
      clearTimeout(timer);
      downloads.cdp.off("Browser.downloadWillBegin", begin);
      downloads.cdp.off("Browser.downloadProgress", progress);
      if (error) {
        reject(error);
      } else {
        resolve(saved);
      }
    }
    downloads.cdp.on("Browser.downloadWillBegin", begin);
    downloads.cdp.on("Browser.downloadProgress", progress);
    link.click().catch((error) => finish(error));
  });
}

module.exports = { launchBrowser, downloadsOf, openPage, pickFiles, download };
