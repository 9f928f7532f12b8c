// Runs one conversion: a fresh instance of the module, with a folder of its own in memory
// that holds only the files given, and the console caught byte for byte. An instance runs its
// program once (its runtime closes standard output when main returns), and nothing else can
// reach its folder, so no second run and no redirected console ever meets this one's files.
//
// runBitloom(createBitloom, files, args, options) resolves to
//   { console: Uint8Array, errors: Uint8Array, exitCode, files: Map(name -> Uint8Array) }
// where `files` are {name, bytes} (bytes null for a folder, names with "/" for what is
// inside one) and the result's files are every regular file of the folder after the run.
// `options` go to the module as they are: wasmBinary, where no fetch can load it (Node.js).
"use strict";

const kFolder = "/sprites";

function byteSink() {
  const chunks = [];
  let length = 0;
  let current = new Uint8Array(256);
  let used = 0;
  return {
    put(byte) {
      if (byte === null || byte === undefined) {
        return;
      }
      if (used === current.length) {
        chunks.push(current);
        length += used;
        current = new Uint8Array(current.length * 2);
        used = 0;
      }
      current[used] = byte & 0xff;
      used += 1;
    },
    bytes() {
      const all = new Uint8Array(length + used);
      let at = 0;
      for (const chunk of chunks) {
        all.set(chunk, at);
        at += chunk.length;
      }
      all.set(current.subarray(0, used), at);
      return all;
    },
  };
}

function placeFiles(FS, files) {
  FS.mkdir(kFolder);
  for (const file of files) {
    const path = kFolder + "/" + file.name;
    if (file.bytes === null) {
      FS.mkdir(path);
    } else {
      FS.writeFile(path, file.bytes);
    }
  }
  FS.chdir(kFolder);
}

function filesIn(FS, folder, prefix, found) {
  for (const name of FS.readdir(folder)) {
    if (name === "." || name === "..") {
      continue;
    }
    const path = folder + "/" + name;
    const mode = FS.lstat(path).mode;
    if (FS.isDir(mode)) {
      filesIn(FS, path, prefix + name + "/", found);
    } else if (FS.isFile(mode)) {
      found.set(prefix + name, FS.readFile(path));
    }
  }
  return found;
}

async function runBitloom(createBitloom, files, args, options) {
  const consoleBytes = byteSink();
  const errorBytes = byteSink();
  let exitCode = null;
  const instance = await createBitloom(
    Object.assign({}, options, {
      noInitialRun: true,
      print() {},
      printErr() {},
      preRun: [
        (starting) => {
          starting.FS.init(null, consoleBytes.put, errorBytes.put);
          placeFiles(starting.FS, files);
        },
      ],
      onExit(code) {
        exitCode = code;
      },
    }),
  );
  const returned = instance.callMain(args);
  return {
    console: consoleBytes.bytes(),
    errors: errorBytes.bytes(),
    exitCode: exitCode === null ? returned : exitCode,
    files: filesIn(instance.FS, kFolder, "", new Map()),
  };
}

if (typeof module === "object" && module.exports) {
  module.exports = { runBitloom };
}
