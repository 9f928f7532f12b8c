#!/usr/bin/env bash
# Runs a DOS program in a headless DOSBox, the way a user at the DOS prompt would, with the
# current folder as drive C: and its current directory. Prints what the program wrote to
# standard output (CR LF line ends and all) and exits with its exit code, as ERRORLEVEL gave
# it: 0, 1, or 2 for anything higher. 124 means DOSBox did not finish in time.
#
# Usage: dosbox-run.sh PROGRAM.COM [ARGUMENT...]
#
# With BITLOOM_DOS_FREE_CLUSTERS=N the folder is not mounted but copied onto a small FAT
# floppy image that is then filled up until N clusters are free; the image is mounted as
# drive A: instead, and after the run its files are copied back into the folder, which is
# emptied first. Needs dosbox, and for the image dosfstools and mtools.
set -euo pipefail

program=$(realpath "$1")
shift
folder=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
time_limit=${BITLOOM_DOSBOX_SECONDS:-60}

cp "$program" "$work/PROGRAM.COM"

# Without sound DOSBox leaves at once after its last command; a 386 core refuses any
# instruction that a 386 lacks, so a build that slipped one in hangs and runs out of time.
cat >"$work/dosbox.conf" <<'CONF'
[mixer]
nosound=true
[speaker]
pcspeaker=false
[midi]
mpu401=none
[cpu]
core=normal
cputype=386
cycles=max
CONF

drive=C
mount=(-c "mount c \"$folder\"")
if [ -n "${BITLOOM_DOS_FREE_CLUSTERS:-}" ]; then
    drive=A
    image=$work/disk.img
    mkfs.fat -C "$image" 160 >/dev/null
    if [ -n "$(ls -A "$folder")" ]; then
        mcopy -s -i "$image" "$folder"/* ::
    fi
    cluster=$(minfo -i "$image" :: |
        awk '/^sector size:/ { s = $3 } /^cluster size:/ { c = $3 } END { print c * s }')
    free=$(mdir -i "$image" :: | awk '/bytes free/ { gsub(/[^0-9]/, ""); print }')
    filler=$((free - BITLOOM_DOS_FREE_CLUSTERS * cluster))
    if [ "$filler" -gt 0 ]; then
        head -c "$filler" /dev/zero >"$work/FILLER.BIN"
        mcopy -i "$image" "$work/FILLER.BIN" ::FILLER.BIN
        rm "$work/FILLER.BIN"
    fi
    mount=(-c "imgmount a \"$image\" -t floppy")
fi

# The arguments go on the DOS command line as they stand; DOS passes them to the program
# in its command tail.
printf '@ECHO OFF\r\n%s:\r\nD:\\PROGRAM.COM %s > D:\\CONSOLE.TXT\r\n' "$drive" "$*" >"$work/RUN.BAT"
printf 'IF ERRORLEVEL 2 GOTO two\r\nIF ERRORLEVEL 1 GOTO one\r\nECHO 0 > D:\\STATUS.TXT\r\nGOTO end\r\n' >>"$work/RUN.BAT"
printf ':two\r\nECHO 2 > D:\\STATUS.TXT\r\nGOTO end\r\n:one\r\nECHO 1 > D:\\STATUS.TXT\r\n:end\r\n' >>"$work/RUN.BAT"

status=0
SDL_VIDEODRIVER=dummy timeout "$time_limit" dosbox -conf "$work/dosbox.conf" -noconsole \
    "${mount[@]}" -c "mount d \"$work\"" -c "d:" -c "call RUN.BAT" -c "exit" \
    >"$work/dosbox.log" 2>&1 || status=$?
if [ "$status" -eq 124 ]; then
    echo "dosbox-run: DOSBox did not finish in ${time_limit} s" >&2
    exit 124
fi

if [ -n "${BITLOOM_DOS_FREE_CLUSTERS:-}" ]; then
    find "$folder" -mindepth 1 -maxdepth 1 -exec rm -rf {} +
    mdel -i "$image" ::FILLER.BIN 2>/dev/null || true
    mcopy -s -i "$image" -n ::* "$folder/" 2>/dev/null || true
fi

[ -f "$work/CONSOLE.TXT" ] && cat "$work/CONSOLE.TXT"
[ -f "$work/STATUS.TXT" ] || { echo "dosbox-run: the program did not run" >&2; exit 125; }
exit "$(tr -dc 0-9 <"$work/STATUS.TXT")"
