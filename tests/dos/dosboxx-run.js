#!/usr/bin/env node
// Runs a DOS program in DOSBox-X (the npm package "emulators", pinned in package.json here),
// which can emulate processors older than a 386, with the current folder as drive C:. The
// same contract as dosbox-run.sh: prints what the program wrote to standard output (CR LF
// line ends and all), puts the folder's files back afterwards and exits with the program's
// exit code as ERRORLEVEL gave it: 0, 1, or 2 for anything higher. 124 means DOSBox-X did not
// finish in time, 125 that the program did not run.
//
// Usage: dosboxx-run.js PROGRAM.COM [ARGUMENT...]
//        dosboxx-run.js BATCH.BAT [ARGUMENT...]   (a batch file, called from C:\TOOLS; no
//                                                 console comes back)
// The settings marked dosboxx in dos-settings.sh, which reads them from the environment, say
// where the folder goes and how the program runs; on a FAT image (fat-image.sh, with
// dosfstools and mtools) it is drive A: and the current drive, and the image is checked with
// fsck.fat afterwards (126 when it is damaged) and its files are copied back into the folder.
//
// DOSBox-X itself sometimes dies on a busy machine: a WebAssembly trap (seen in DOS_CloseFile,
// as the program ends with its standard output redirected into a file). A session works on a
// copy of the folder in the emulator's memory and touches the folder only once it has read
// everything back, so a session that dies has changed nothing and is run again from the
// start, up to five times in all, each in a process of its own (the runner again, with
// sessionFlag before its arguments), so that nothing of a trapped emulator is left to the next.
// Run `npm ci` in this folder first.
"use strict";

const childProcess = require("child_process");
const fs = require("fs");
const path = require("path");

const here = __dirname;

// The settings, each by its name in dos-settings.sh, as that reads them from the environment.
function readSettings() {
    const run = childProcess.spawnSync("bash", ["-c", `source "${here}/dos-settings.sh" && print_settings`],
        { stdio: ["ignore", "pipe", "inherit"] });
    if (run.status !== 0) {
        process.exit(run.status === null ? 125 : run.status);
    }
    return Object.fromEntries(run.stdout.toString().split("\n").filter((line) => line !== "")
        .map((line) => [line.slice(0, line.indexOf("=")), line.slice(line.indexOf("=") + 1)]));
}

const setting = readSettings();
const dist = path.join(here, "node_modules", "emulators", "dist");
const tools = "TOOLS"; // the runner's own files, a folder of drive C:
const timeLimitMs = Number(setting.DOSBOXX_SECONDS) * 1000;
const cpu = setting.DOSBOXX_CPU;
const consoleRedirection = setting.DOS_CONSOLE || `> C:\\${tools}\\CONSOLE.TXT`;
const sessionFlag = "--session";
const sessionLimit = 5;
// How a session tells the runner that the emulator died before the folder was touched.
const emulatorDiedStatus = 75;

// Every file under `folder`, as paths relative to it.
function filesUnder(folder, prefix = "") {
    const entries = [];
    for (const entry of fs.readdirSync(path.join(folder, prefix), { withFileTypes: true })) {
        const relative = path.join(prefix, entry.name);
        if (entry.isDirectory()) {
            entries.push(...filesUnder(folder, relative));
        } else {
            entries.push(relative);
        }
    }
    return entries;
}

// Every file in a tree of fsTree(), as paths from its root.
function treeFiles(node, prefix = "") {
    const entries = [];
    for (const child of node.nodes || []) {
        const relative = prefix ? `${prefix}/${child.name}` : child.name;
        if (child.nodes) {
            entries.push(...treeFiles(child, relative));
        } else {
            entries.push(relative);
        }
    }
    return entries;
}

function dosboxConf() {
    return [
        "[cpu]",
        setting.DOSBOXX_CORE,
        `cputype=${cpu === "8086" ? "8086" : cpu === "286" ? "286" : "386"}`,
        "cycles=max",
        "[mixer]",
        "nosound=true",
        "[speaker]",
        "pcspeaker=false",
        ...(setting.DOSBOXX_LFN ? ["[dos]", "lfn=true", "ver=7.1"] : []),
        "[autoexec]",
        "mount c .",
        "c:",
        `call ${tools}\\RUN.BAT`,
        "",
    ].join("\r\n");
}

// The ATTRIB lines for the attributes the settings ask for.
function attributeLines() {
    const attributes = { DOS_READ_ONLY: "+R", DOS_HIDDEN: "+H", DOS_SYSTEM: "+S" };
    return Object.entries(attributes)
        .filter(([name]) => setting[name])
        .map(([name, flag]) => `ATTRIB ${flag} ${setting[name]}`);
}

// The batch lines that record the exit code of the command before them in the file STATUS:
// 0, 1, or 2 for anything higher, as ERRORLEVEL tells it; those of status-lines.txt, which
// the shell runners write too.
function statusLines(status) {
    return fs.readFileSync(path.join(here, "status-lines.txt"), "utf8")
        .split("\n")
        .filter((line) => line !== "")
        .map((line) => line.replaceAll("@STATUS@", status));
}

// Whether the folder goes onto a FAT image, and the image's name on drive C:.
const onImage = Boolean(setting.DOS_IMAGE || setting.DOS_FREE_CLUSTERS || setting.DOS_DISK ||
    setting.DOS_SUBDIRECTORY);
const imageName = "DISK.IMG";

// Runs `script` in bash with fat-image.sh's functions, following the settings, and `args` as
// $1...; what it prints to standard output, or null when it fails.
function withFatImage(script, ...args) {
    const run = childProcess.spawnSync("bash", ["-c", `set -euo pipefail
source "${here}/dos-settings.sh"
source "${here}/fat-image.sh"
${script}`, "bash", ...args], { stdio: ["ignore", "pipe", "inherit"], env: process.env });
    return run.status === 0 ? run.stdout.toString() : null;
}

// The folder's files on a new FAT image, as dosbox-run.sh makes it (image_of_folder), but of
// 360 KiB where no size is asked for: DOSBox-X mounts no smaller floppy image.
function imageOf(folder) {
    const work = fs.mkdtempSync(path.join(require("os").tmpdir(), "dosboxx-run-"));
    try {
        const image = path.join(work, imageName);
        const made = withFatImage(`image_of_folder "$1" 360 "$2" "$3"`, image, folder, work);
        if (made === null) {
            throw new Error("the FAT image cannot be made");
        }
        return fs.readFileSync(image);
    } finally {
        fs.rmSync(work, { recursive: true, force: true });
    }
}

// Puts the image's files back into the folder, once fsck.fat finds it sound (with the space
// that DOSBox's FAT driver loses set aside); what fsck.fat finds wrong, or null.
function copyBackImage(bytes, folder) {
    const work = fs.mkdtempSync(path.join(require("os").tmpdir(), "dosboxx-run-"));
    try {
        const image = path.join(work, imageName);
        fs.writeFileSync(image, bytes);
        const damage = withFatImage(`damage=$(image_damage "$1" 1)
if [ -n "$damage" ]; then printf '%s\n' "$damage"; exit 0; fi
copy_back "$1" "$2"`, image, folder);
        if (damage === null) {
            throw new Error("the FAT image cannot be read back");
        }
        return damage === "" ? null : damage;
    } finally {
        fs.rmSync(work, { recursive: true, force: true });
    }
}

// Whether the program is a batch file, which is called rather than run.
const isBatch = (programPath) => /\.bat$/i.test(programPath);

function runBatch(programPath, args) {
    const first = setting.DOS_FIRST_RUN;
    const launch = isBatch(programPath)
        ? `CALL C:\\${tools}\\PROGRAM.BAT ${args.join(" ")}`
        : `C:\\${tools}\\PROGRAM.COM ${args.join(" ")} ${consoleRedirection}`;
    return [
        "@ECHO OFF",
        ...(onImage ? [`IMGMOUNT A C:\\${tools}\\${imageName} -t floppy`, "A:"] : []),
        ...(setting.DOS_SUBDIRECTORY ? [`CD \\${setting.DOS_SUBDIRECTORY}`] : []),
        ...attributeLines(),
        ...(first ? [`C:\\${tools}\\PROGRAM.COM ${first} > NUL`] : []),
        launch,
        ...statusLines(`C:\\${tools}\\STATUS.TXT`),
        // Unmounted, so that DOSBox-X has written everything to the image.
        ...(onImage ? ["C:", "IMGMOUNT -U A"] : []),
        `ECHO done > C:\\${tools}\\DONE.TXT`,
        "",
    ].join("\r\n");
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The files the run left, once the batch file says it is done, or null after the time limit.
async function filesWhenDone(ci) {
    const deadline = Date.now() + timeLimitMs;
    while (Date.now() < deadline) {
        const files = treeFiles(await ci.fsTree());
        if (files.includes(`${tools}/DONE.TXT`)) {
            return files;
        }
        await sleep(100);
    }
    return null;
}

// Whether the folder has been touched: until then a session that dies may be run again.
let folderTouched = false;

// One session: the emulator from start to end, and the folder put back from what it left.
async function session() {
    const [programPath, ...args] = process.argv.slice(3);
    const folder = process.cwd();
    require(path.join(dist, "emulators.js"));
    const emulators = globalThis.emulators;
    emulators.pathPrefix = dist + "/";

    // Copies, since a Node.js Buffer may be a view into a larger shared one, which the
    // emulator would take whole. Names in upper case, as DOS writes them.
    const file = (name, bytes) => ({ path: name, contents: new Uint8Array(bytes) });
    const init = onImage ? [file(`${tools}/${imageName}`, imageOf(folder))]
        : filesUnder(folder).map((relative) =>
            file(relative.split(path.sep).join("/").toUpperCase(),
                 fs.readFileSync(path.join(folder, relative))));
    const programName = isBatch(programPath) ? "PROGRAM.BAT" : "PROGRAM.COM";
    init.push(file(`${tools}/${programName}`, fs.readFileSync(programPath)));
    init.push(file(`${tools}/RUN.BAT`, Buffer.from(runBatch(programPath, args))));
    init.push({ dosboxConf: dosboxConf(), jsdosConf: { version: "8" } });

    const ci = await emulators.dosboxXNode(init);
    if (setting.DOSBOXX_DEBUG) {
        ci.events().onStdout((message) => process.stderr.write(`${message}\n`));
    }
    const files = await filesWhenDone(ci);
    if (files === null) {
        process.stderr.write(`dosboxx-run: DOSBox-X did not finish in ${timeLimitMs / 1000} s\n`);
        await ci.exit();
        return 124;
    }
    const read = async (name) => Buffer.from(await ci.fsReadFile(name));
    const console = files.includes(`${tools}/CONSOLE.TXT`) ? await read(`${tools}/CONSOLE.TXT`) : null;
    const status = files.includes(`${tools}/STATUS.TXT`)
        ? (await read(`${tools}/STATUS.TXT`)).toString().replace(/[^0-9]/g, "")
        : "";
    // Not the runner's files, nor the emulator's own configuration, nor the files in which
    // DOSBox-X keeps the hidden and system attributes of a file in its folder.
    const own = (name) => name.startsWith(`${tools}/`) || name.startsWith(".jsdos/") ||
        path.posix.basename(name).startsWith(".DBLOCALFILE_ATR_");
    const left = [];
    for (const name of files.filter((name) => !own(name))) {
        left.push({ name, bytes: await read(name) });
    }
    const image = onImage ? await read(`${tools}/${imageName}`) : null;
    await ci.exit();
    folderTouched = true;
    if (image !== null) {
        const damage = copyBackImage(image, folder);
        if (console !== null) {
            process.stdout.write(console);
        }
        if (damage !== null) {
            process.stderr.write(`dosboxx-run: fsck.fat finds the FAT image damaged:\n${damage}`);
            return 126;
        }
        if (status === "") {
            process.stderr.write("dosboxx-run: the program did not run\n");
            return 125;
        }
        return Number(status);
    }
    for (const entry of fs.readdirSync(folder)) {
        fs.rmSync(path.join(folder, entry), { recursive: true, force: true });
    }
    for (const { name, bytes } of left) {
        const target = path.join(folder, ...name.split("/"));
        fs.mkdirSync(path.dirname(target), { recursive: true });
        fs.writeFileSync(target, bytes);
    }
    if (console !== null) {
        process.stdout.write(console);
    }
    if (status === "") {
        process.stderr.write("dosboxx-run: the program did not run\n");
        return 125;
    }
    return Number(status);
}

// The emulator traps from its own callbacks as well as from the calls made to it.
function endSession(error) {
    if (error instanceof WebAssembly.RuntimeError && !folderTouched) {
        process.stderr.write(`dosboxx-run: DOSBox-X died: ${error.message}\n`);
        process.exit(emulatorDiedStatus);
    }
    process.stderr.write(`dosboxx-run: ${error.stack || error}\n`);
    process.exit(125);
}

// Sessions until one is not cut short by the emulator's death, with what it printed.
function sessions() {
    for (let started = 0; started < sessionLimit; ++started) {
        const run = childProcess.spawnSync(process.execPath, [process.argv[1], sessionFlag,
            ...process.argv.slice(2)], {
            stdio: ["inherit", "pipe", "pipe"],
            maxBuffer: 256 * 1024 * 1024,
        });
        if (run.status !== emulatorDiedStatus) {
            process.stdout.write(run.stdout);
            process.stderr.write(run.stderr);
            return run.status === null ? 125 : run.status;
        }
    }
    process.stderr.write(`dosboxx-run: DOSBox-X died in each of ${sessionLimit} sessions\n`);
    return 125;
}

if (process.argv[2] === sessionFlag) {
    process.on("uncaughtException", endSession);
    session().then((code) => process.exit(code), endSession);
} else {
    process.exitCode = sessions();
}
