#!/usr/bin/env node
// Runs the web build's program as the end-to-end tests run any other: in the current folder,
// with the arguments given, its console on standard output and its exit code as this
// process's. What the folder holds is copied into the run's own folder in memory, the way the
// page gives it the files picked, and every file the run wrote is copied back. A link, a FIFO
// or a device has no place in the page, so a folder holding one is refused.
// Usage: web-run.js MODULE.js [ARGUMENT...]   (MODULE.wasm beside it)
"use strict";

const fs = require("fs");
const path = require("path");
const { runBitloom } = require("../../web/run-bitloom.js");

function filesOf(folder, prefix, files) {
  for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
    const name = prefix + entry.name;
    const full = path.join(folder, entry.name);
    if (entry.isDirectory()) {
      files.push({ name, bytes: null });
      filesOf(full, name + "/", files);
    } else if (entry.isFile()) {
      files.push({ name, bytes: fs.readFileSync(full) });
    } else {
      throw new Error(`${name} is neither a file nor a folder, which the page cannot hold`);
    }
  }
  return files;
}

function sameBytes(a, b) {
  return Buffer.from(a.buffer, a.byteOffset, a.length).equals(b);
}

async function main() {
  // The module is built for the browser alone, and looks for its window before it starts.
  globalThis.window = globalThis;
  const [modulePath, ...args] = process.argv.slice(2);
  const createBitloom = require(path.resolve(modulePath));
  const wasmBinary = fs.readFileSync(path.resolve(modulePath).replace(/\.js$/, ".wasm"));
  const given = filesOf(".", "", []);
  const result = await runBitloom(createBitloom, given, args, { wasmBinary });
  for (const [name, bytes] of result.files) {
    const before = given.find((file) => file.name === name);
    if (before === undefined || !sameBytes(bytes, before.bytes)) {
      fs.writeFileSync(name, bytes);
    }
  }
  process.stdout.write(result.console);
  process.stderr.write(result.errors);
  process.exitCode = result.exitCode;
}

main().catch((error) => {
  process.stderr.write(`web-run: ${error.stack || error}\n`);
  process.exitCode = 125;
});
