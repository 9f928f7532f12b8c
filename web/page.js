// The page: the files picked or dropped, each converted in a run of its own and shown in a
// section of its own, in the order picked, and SPRITES.INC of those that converted. A file is
// given to the program under its own name, as on the command line; a picture that is no
// bitmap is first made into one by the picture rule (picture.js).
"use strict";

// The files shown: each pick or drop replaces them.
let shownBatch = null;
let batchCount = 0;

function startsWithBM(bytes) {
  return bytes.length >= 2 && bytes[0] === 0x42 && bytes[1] === 0x4d;
}

// The name of the bitmap made of a picture: its name with .bmp for its last extension, and
// never the picked file's own name, so that saving it never replaces the file it came from.
function madeBitmapName(name) {
  const dot = name.lastIndexOf(".");
  const stem = dot > 0 ? name.slice(0, dot) : name;
  const made = `${stem}.bmp`;
  return made.toLowerCase() === name.toLowerCase() ? `${stem}-1bit.bmp` : made;
}

function convert(name, bytes) {
  return runBitloom(createBitloom, [{ name, bytes }], [name], {});
}

// A section for one file, headed by its name and its outcome, which `settle` fills in.
function fileSection(name) {
  const outcome = element("span", { className: "outcome" });
  const heading = element("h2", {}, [element("span", { className: "file-name", textContent: name }), " — ", outcome]);
  const shown = { section: element("section", { className: "file" }, [heading]), outcome };
  shown.section.dataset.file = name;
  showOutcome(shown, "converting");
  return shown;
}

function showOutcome(shown, outcome) {
  shown.outcome.textContent = outcome;
  shown.section.dataset.outcome = outcome;
}

function settle(batch, entry, shown, listing) {
  entry.listing = listing;
  entry.done = true;
  showOutcome(shown, listing === null ? "refused" : "converted");
  showBatch(batch);
}

async function convertAndShow(batch, entry, shown, name, bytes) {
  const result = await convert(name, bytes);
  shown.section.append(...runView(result, batch.addresses));
  return listingOf(result);
}

// Makes the bitmap of a decoded picture, offers it, and converts it; a picture the rule
// refuses is shown with the reason.
async function convertPicture(batch, entry, shown, picture) {
  const made = bitmapOfPicture(entry.name, picture);
  picture.close();
  if (made.refusal !== undefined) {
    shown.section.append(element("p", { className: "refusal", textContent: made.refusal }));
    return null;
  }
  const name = madeBitmapName(entry.name);
  shown.section.append(element("p", { className: "made" }, [
    "Made a 1-bit bitmap of the picture: ",
    downloadLink(name, made.bitmap, `Download ${name}`, batch.addresses),
  ]));
  return convertAndShow(batch, entry, shown, name, made.bitmap);
}

// For a bitmap the program refused that the browser can still read as a picture: a button
// that makes one that converts, nothing being made until it is pressed.
function offerPictureButton(batch, entry, shown, file) {
  const button = element("button", { type: "button", textContent: "Make a 1-bit bitmap from it" });
  const offer = element("p", { className: "offer" }, ["The browser can read this file as a picture. ", button]);
  button.addEventListener("click", async () => {
    offer.remove();
    showOutcome(shown, "converting");
    const picture = await decodedPicture(file);
    settle(batch, entry, shown, picture === null ? null : await convertPicture(batch, entry, shown, picture));
  });
  shown.section.append(offer);
}

async function showFile(batch, file, results) {
  const entry = { name: file.name, listing: null, done: false };
  batch.entries.push(entry);
  const shown = fileSection(file.name);
  results.append(shown.section);
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (startsWithBM(bytes)) {
    const listing = await convertAndShow(batch, entry, shown, file.name, bytes);
    settle(batch, entry, shown, listing);
    const picture = listing === null ? await decodedPicture(file) : null;
    if (picture !== null) {
      picture.close();
      offerPictureButton(batch, entry, shown, file);
    }
    return;
  }
  const picture = await decodedPicture(file);
  const listing = picture === null
    ? await convertAndShow(batch, entry, shown, file.name, bytes)
    : await convertPicture(batch, entry, shown, picture);
  settle(batch, entry, shown, listing);
}

// The summary of the files shown: which did not convert, and SPRITES.INC of those that did.
function showBatch(batch) {
  if (batch !== shownBatch) {
    return;
  }
  const done = batch.entries.filter((entry) => entry.done);
  const converted = done.filter((entry) => entry.listing !== null);
  const refused = done.filter((entry) => entry.listing === null);
  const parts = [element("p", {
    textContent: `${countOf(batch.files.length, "file", "files")}: ${converted.length} converted, ${refused.length} not.`,
  })];
  if (refused.length > 0) {
    parts.push(element("p", {
      className: "not-converted",
      textContent: `Not converted, and left out of SPRITES.INC: ${refused.map((entry) => entry.name).join(", ")}`,
    }));
  }
  if (batch.spritesAddress !== null) {
    URL.revokeObjectURL(batch.spritesAddress);
    batch.spritesAddress = null;
  }
  if (converted.length > 0) {
    const link = downloadLink("SPRITES.INC", spritesInc(converted), "Download SPRITES.INC", batch.addresses);
    batch.spritesAddress = link.href;
    parts.push(element("p", {}, [link, ` (${countOf(converted.length, "sprite", "sprites")}, in the order picked)`]));
  }
  batch.summary.replaceChildren(...parts);
}

async function showFiles(files) {
  const results = document.getElementById("results");
  if (shownBatch !== null) {
    shownBatch.addresses.forEach((address) => URL.revokeObjectURL(address));
  }
  const batch = {
    files: Array.from(files),
    entries: [],
    addresses: [],
    spritesAddress: null,
    summary: document.getElementById("summary"),
  };
  shownBatch = batch;
  batchCount += 1;
  performance.mark("bitloom-picked");
  results.replaceChildren();
  results.setAttribute("aria-busy", "true");
  document.getElementById("all-files").hidden = false;
  showBatch(batch);
  for (const file of batch.files) {
    if (shownBatch !== batch) {
      return;
    }
    await showFile(batch, file, results);
  }
  performance.measure("bitloom-shown", "bitloom-picked");
  results.dataset.batch = String(batchCount);
  results.setAttribute("aria-busy", "false");
}

function startPage() {
  const picker = document.getElementById("files");
  if (typeof createBitloom !== "function") {
    document.getElementById("status").textContent = "bitloom.js is missing beside this page: it cannot convert.";
    return;
  }
  picker.addEventListener("change", () => showFiles(picker.files));
  document.addEventListener("dragover", (event) => event.preventDefault());
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    if (event.dataTransfer.files.length > 0) {
      showFiles(event.dataTransfer.files);
    }
  });
  picker.disabled = false;
  document.body.dataset.ready = "true";
  performance.mark("bitloom-ready");
}

startPage();
