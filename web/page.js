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

function showOutcome(item, outcome) {
  item.outcome.textContent = outcome;
  item.section.dataset.outcome = outcome;
}

// One file of a batch, as picked, and the section that shows it, headed by its name and its
// outcome: converting until `settle` says converted or refused.
function fileItem(batch, name) {
  const outcome = element("span", { className: "outcome" });
  const heading = element("h2", {}, [
    element("span", { className: "file-name", textContent: name }),
    " — ",
    outcome,
  ]);
  const item = {
    batch,
    name,
    listing: null,
    done: false,
    section: element("section", { className: "file" }, [heading]),
    outcome,
  };
  item.section.dataset.file = name;
  showOutcome(item, "converting");
  return item;
}

function settle(item, listing) {
  item.listing = listing;
  item.done = true;
  showOutcome(item, listing === null ? "refused" : "converted");
  showBatch(item.batch);
}

// Converts the bytes under `name` and shows the run: its listing, or null.
async function convertAndShow(item, name, bytes) {
  const result = await convert(name, bytes);
  item.section.append(...runView(result, item.batch.addresses));
  return listingOf(result);
}

// Makes the bitmap of a decoded picture, offers it, and converts it; a picture the rule
// refuses is shown with the reason. Its listing, or null.
async function convertPicture(item, picture) {
  const made = bitmapOfPicture(item.name, picture);
  picture.close();
  if (made.refusal !== undefined) {
    item.section.append(element("p", { className: "refusal", textContent: made.refusal }));
    return null;
  }
  const name = madeBitmapName(item.name);
  item.section.append(
    element("p", { className: "made" }, [
      "Made a 1-bit bitmap of the picture: ",
      downloadLink(name, made.bitmap, `Download ${name}`, item.batch.addresses),
    ]),
  );
  return convertAndShow(item, name, made.bitmap);
}

// For a bitmap the program refused that the browser can still read as a picture: a button
// that makes one that converts, nothing being made until it is pressed.
function offerPictureButton(item, file) {
  const button = element("button", { type: "button", textContent: "Make a 1-bit bitmap from it" });
  const offer = element("p", { className: "offer" }, [
    "The browser can read this file as a picture. ",
    button,
  ]);
  button.addEventListener("click", async () => {
    offer.remove();
    showOutcome(item, "converting");
    const picture = await decodedPicture(file);
    settle(item, picture === null ? null : await convertPicture(item, picture));
  });
  item.section.append(offer);
}

// A bitmap is converted as it is, a picture the browser decodes made into one first, and
// anything else converted as it is, for the program to refuse as it does on the command line.
async function showFile(item, file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (startsWithBM(bytes)) {
    const listing = await convertAndShow(item, file.name, bytes);
    settle(item, listing);
    const picture = listing === null ? await decodedPicture(file) : null;
    if (picture !== null) {
      picture.close();
      offerPictureButton(item, file);
    }
    return;
  }
  const picture = await decodedPicture(file);
  settle(
    item,
    picture === null
      ? await convertAndShow(item, file.name, bytes)
      : await convertPicture(item, picture),
  );
}

// Shows the file, or why it could not be read: it may have changed or gone since it was picked.
async function showFileOrWhyNot(item, file) {
  try {
    await showFile(item, file);
  } catch (error) {
    item.section.append(
      element("p", {
        className: "refusal",
        textContent: `${file.name} could not be read: ${error.message}`,
      }),
    );
    settle(item, null);
  }
}

// The summary of the files shown: which did not convert, and SPRITES.INC of those that did.
function showBatch(batch) {
  if (batch !== shownBatch) {
    return;
  }
  const done = batch.items.filter((item) => item.done);
  const converted = done.filter((item) => item.listing !== null);
  const refused = done.filter((item) => item.listing === null);
  const parts = [
    element("p", {
      textContent: `${countOf(batch.count, "file", "files")}: ${converted.length} converted, ${refused.length} not.`,
    }),
  ];
  if (refused.length > 0) {
    parts.push(
      element("p", {
        className: "not-converted",
        textContent: `Not converted, and left out of SPRITES.INC: ${refused.map((item) => item.name).join(", ")}`,
      }),
    );
  }
  if (batch.spritesAddress !== null) {
    URL.revokeObjectURL(batch.spritesAddress);
    batch.spritesAddress = null;
  }
  if (converted.length > 0) {
    const link = downloadLink(
      "SPRITES.INC",
      spritesInc(converted),
      "Download SPRITES.INC",
      batch.addresses,
    );
    batch.spritesAddress = link.href;
    parts.push(
      element("p", {}, [
        link,
        ` (${countOf(converted.length, "sprite", "sprites")}, in the order picked)`,
      ]),
    );
  }
  batch.summary.replaceChildren(...parts);
}

// Shows these files in place of those shown, one after another in the order picked. A batch
// replaced while it runs stops at its next file and shows nothing more.
async function showFiles(files) {
  if (shownBatch !== null) {
    shownBatch.addresses.forEach((address) => URL.revokeObjectURL(address));
  }
  batchCount += 1;
  const batch = {
    number: batchCount,
    count: files.length,
    items: [],
    addresses: [],
    spritesAddress: null,
    summary: document.getElementById("summary"),
  };
  const picked = Array.from(files);
  shownBatch = batch;
  performance.mark("bitloom-picked");
  const results = document.getElementById("results");
  results.replaceChildren();
  results.setAttribute("aria-busy", "true");
  document.getElementById("all-files").hidden = false;
  showBatch(batch);
  for (const file of picked) {
    const item = fileItem(batch, file.name);
    batch.items.push(item);
    results.append(item.section);
    await showFileOrWhyNot(item, file);
    if (shownBatch !== batch) {
      return;
    }
  }
  performance.measure("bitloom-shown", "bitloom-picked");
  results.dataset.batch = String(batch.number);
  results.setAttribute("aria-busy", "false");
}

function startPage() {
  const picker = document.getElementById("files");
  if (typeof createBitloom !== "function") {
    document.getElementById("status").textContent =
      "bitloom.js is missing beside this page: it cannot convert.";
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
