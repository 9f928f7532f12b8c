#!/usr/bin/env bash
# Runs a DOS program in a headless DOSBox, the way a user at the DOS prompt would, with the
# current folder as drive C: and its current directory. Prints what the program wrote to
# standard output (CR LF line ends and all) and exits with its exit code, as ERRORLEVEL gave
# it: 0, 1, or 2 for anything higher. 124 means DOSBox did not finish in time.
#
# Usage: dosbox-run.sh PROGRAM.COM [ARGUMENT...]
#
# With BITLOOM_DOS_IMAGE=1 the folder is not mounted but copied onto a small FAT floppy
# image, which is mounted as drive A: instead; after the run the image is checked with
# fsck.fat (a damaged file system fails the run with exit code 126) and its files are copied
# back into the folder, which is emptied first. BITLOOM_DOS_FREE_CLUSTERS=N does the same and
# fills the image up until N clusters are free. With BITLOOM_DOS_SECOND_DRIVE=E the folder is
# mounted a second time, as drive E:. With BITLOOM_DOS_VERSION="2 11" DOSBox reports that DOS
# version to the program. With BITLOOM_DOS_ESP_LEFT_SET=1 a program that leaves ESP =
# 0x1234FFFE runs first. Needs dosbox, and for the image dosfstools and mtools.
set -euo pipefail

program=$(realpath "$1")
shift
folder=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
time_limit=${BITLOOM_DOSBOX_SECONDS:-60}

cp "$program" "$work/PROGRAM.COM"
before=
if [ -n "${BITLOOM_DOS_ESP_LEFT_SET:-}" ]; then
    # mov esp, 0x1234FFFE; mov ax, 4C00h; int 21h
    printf '\x66\xbc\xfe\xff\x34\x12\xb8\x00\x4c\xcd\x21' >"$work/SETESP.COM"
    before='D:\\SETESP.COM\r\n'
fi
version=()
if [ -n "${BITLOOM_DOS_VERSION:-}" ]; then
    version=(-c "ver set ${BITLOOM_DOS_VERSION}")
fi

# Without sound DOSBox leaves at once after its last command; a 386 core refuses any
# instruction that a 386 lacks, so a build that slipped one in hangs and runs out of time.
# BITLOOM_DOSBOX_CYCLES sets the speed ("fixed 3000" for a stable emulated time).
cat >"$work/dosbox.conf" <<CONF
[mixer]
nosound=true
[speaker]
pcspeaker=false
[midi]
mpu401=none
[cpu]
core=normal
cputype=386
cycles=${BITLOOM_DOSBOX_CYCLES:-max}
CONF

drive=C
mount=(-c "mount c \"$folder\"")
if [ -n "${BITLOOM_DOS_SECOND_DRIVE:-}" ]; then
    mount+=(-c "mount ${BITLOOM_DOS_SECOND_DRIVE} \"$folder\"")
fi
image=
if [ -n "${BITLOOM_DOS_IMAGE:-}${BITLOOM_DOS_FREE_CLUSTERS:-}" ]; then
    drive=A
    image=$work/disk.img
    mkfs.fat -C "$image" 160 >/dev/null
    if [ -n "$(ls -A "$folder")" ]; then
        mcopy -s -i "$image" "$folder"/* ::
    fi
    if [ -n "${BITLOOM_DOS_FREE_CLUSTERS:-}" ]; then
        cluster=$(minfo -i "$image" :: |
            awk '/^sector size:/ { s = $3 } /^cluster size:/ { c = $3 } END { print c * s }')
        free=$(mdir -i "$image" :: | awk '/bytes free/ { gsub(/[^0-9]/, ""); print }')
        filler=$((free - BITLOOM_DOS_FREE_CLUSTERS * cluster))
        if [ "$filler" -gt 0 ]; then
            head -c "$filler" /dev/zero >"$work/FILLER.BIN"
            mcopy -i "$image" "$work/FILLER.BIN" ::FILLER.BIN
            rm "$work/FILLER.BIN"
        fi
    fi
    mount=(-c "imgmount a \"$image\" -t floppy")
fi

# The arguments go on the DOS command line as they stand; DOS passes them to the program
# in its command tail.
printf '@ECHO OFF\r\n%s:\r\n'"$before"'D:\\PROGRAM.COM %s > D:\\CONSOLE.TXT\r\n' "$drive" "$*" >"$work/RUN.BAT"
printf 'IF ERRORLEVEL 2 GOTO two\r\nIF ERRORLEVEL 1 GOTO one\r\nECHO 0 > D:\\STATUS.TXT\r\nGOTO end\r\n' >>"$work/RUN.BAT"
printf ':two\r\nECHO 2 > D:\\STATUS.TXT\r\nGOTO end\r\n:one\r\nECHO 1 > D:\\STATUS.TXT\r\n:end\r\n' >>"$work/RUN.BAT"

status=0
SDL_VIDEODRIVER=dummy timeout "$time_limit" dosbox -conf "$work/dosbox.conf" -noconsole \
    "${mount[@]}" -c "mount d \"$work\"" "${version[@]}" -c "d:" -c "call RUN.BAT" -c "exit" \
    >"$work/dosbox.log" 2>&1 || status=$?
if [ "$status" -eq 124 ]; then
    echo "dosbox-run: DOSBox did not finish in ${time_limit} s" >&2
    exit 124
fi

if [ -n "$image" ]; then
    # DOSBox 0.74's FAT driver itself loses space: a create over a file that had clusters
    # leaves them allocated ("Reclaimed ... unused clusters", or a size that disagrees with
    # the cluster chain), and so does a write that runs out of room ("File size is ...",
    # "Truncating file ..."). Those findings are set aside; anything else fsck.fat finds,
    # such as a duplicate directory entry, fails the run.
    damage=$({ fsck.fat -n "$image" 2>&1 || true; } | awk '
        /^fsck\.fat / || /^Leaving filesystem unchanged/ || /: [0-9]+ files, / || /^$/ { next }
        /^\// { path = $0; next }
        /File size is .* cluster chain length is/ || /Truncating file to/ { next }
        /^Reclaimed [0-9]+ unused clusters/ { next }
        { if (path != "") { print path; path = "" } print }')
    if [ -n "$damage" ]; then
        printf 'dosbox-run: fsck.fat finds the FAT image damaged:\n%s\n' "$damage" >&2
        exit 126
    fi
    find "$folder" -mindepth 1 -maxdepth 1 -exec rm -rf {} +
    mdel -i "$image" ::FILLER.BIN 2>/dev/null || true
    mcopy -s -i "$image" -n ::* "$folder/" 2>/dev/null || true
fi

[ -f "$work/CONSOLE.TXT" ] && cat "$work/CONSOLE.TXT"
[ -f "$work/STATUS.TXT" ] || { echo "dosbox-run: the program did not run" >&2; exit 125; }
exit "$(tr -dc 0-9 <"$work/STATUS.TXT")"
