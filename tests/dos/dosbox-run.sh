#!/usr/bin/env bash
# Runs a DOS program in a headless DOSBox, the way a user at the DOS prompt would, with the
# current folder as drive C: and its current directory. Prints what the program wrote to
# standard output (CR LF line ends and all) and exits with its exit code, as ERRORLEVEL gave
# it: 0, 1, or 2 for anything higher. 124 means DOSBox did not finish in time
# (BITLOOM_DOSBOX_SECONDS, 60 by default), 125 that the program did not run, 126 that
# fsck.fat finds the FAT image damaged.
#
# Usage: dosbox-run.sh PROGRAM.COM [ARGUMENT...]
#        dosbox-run.sh BATCH.BAT [ARGUMENT...]   (a batch file, called from D:; DOSBox's shell
#                                                does not redirect what a called batch file
#                                                prints, so the console that comes back is
#                                                the text screen, cleared before the call and
#                                                read after it: its last 25 lines at most)
#
# With BITLOOM_DOS_IMAGE=1 the folder is not mounted but copied onto a small FAT floppy image,
# which is mounted as drive A: instead; after the run the image is checked with fsck.fat (a
# damaged file system fails the run) and its files are copied back into the folder, which is
# emptied first. BITLOOM_DOS_FREE_CLUSTERS=N does the same and fills the image up until N
# clusters are free; BITLOOM_DOS_DISK=KIB makes the image a floppy of 360, 720 or 1440 KiB
# instead of 160, and BITLOOM_DOS_FAT16_CLUSTER_KIB=N a FAT16 hard disk with clusters of N
# KiB, mounted as drive C: (fat-image.sh); BITLOOM_DOS_READ_ONLY=NAME, BITLOOM_DOS_HIDDEN=NAME and
# BITLOOM_DOS_SYSTEM=NAME do the same and give the file NAME on it that attribute. With
# BITLOOM_DOS_SECOND_DRIVE=E the folder is mounted a second time, as drive E:. With
# BITLOOM_DOS_FREESIZE=MB the folder is mounted with `-freesize MB`. With
# BITLOOM_DOS_HOST_DISK_KIB=N the folder's files are copied onto a host disk of N KiB of its
# own, a tmpfs (mounting it needs root), which is mounted as drive C: instead, with a file
# FILLER.BIN of BITLOOM_DOS_HOST_FILLER_KIB KiB beside them; afterwards the files but the filler
# are copied back into the folder, which is emptied first. With
# BITLOOM_DOS_VERSION="2 11" DOSBox reports that DOS version to the program. With
# BITLOOM_DOS_ESP_LEFT_SET=1 a program that leaves ESP = 0x1234FFFE runs first. With
# BITLOOM_DOS_CONSOLE=REDIRECTION (such as ">SPRITE.TXT" or ">>OUT.TXT") the program's standard
# output goes there instead, relative to the folder's drive and current directory, and no
# console comes back. With BITLOOM_DOS_FREE_HANDLES=N (1 or more) the program runs through
# handle-launcher.com, found beside it, with only N unused entries in its handle table: it can
# hold N files open at once. With BITLOOM_DOS_FIRST_RUN=ARGUMENTS the program runs once before,
# in the same session, with those arguments and its standard output to NUL. Files copied onto
# an image keep their times of last change. BITLOOM_DOSBOX_CYCLES sets DOSBox's speed ("max" by
# default). Needs dosbox, and for the image dosfstools and mtools.
set -euo pipefail

# shellcheck source=tests/dos/fat-image.sh
source "$(dirname "$(realpath "$0")")/fat-image.sh"
program=$(realpath "$1")
shift
folder=$PWD
work=$(mktemp -d)
host=$work/host
trap 'if mountpoint -q "$host"; then umount "$host"; fi; rm -rf "$work"' EXIT
time_limit=${BITLOOM_DOSBOX_SECONDS:-60}

launch='D:\PROGRAM.COM'
console=${BITLOOM_DOS_CONSOLE:-'> D:\CONSOLE.TXT'}
before=
after=
case "$program" in
    *.[bB][aA][tT])
        cp "$program" "$work/PROGRAM.BAT"
        launch='CALL D:\PROGRAM.BAT'
        console=
        before='CLS\r\n'
        write_screen_reader "$work/SCREEN.COM"
        after='D:\\SCREEN.COM\r\n' ;;
    *) cp "$program" "$work/PROGRAM.COM" ;;
esac
if [ -n "${BITLOOM_DOS_FREE_HANDLES:-}" ]; then
    cp "$(dirname "$program")/handle-launcher.com" "$work/HANDLES.COM"
    launch="D:\\HANDLES.COM $BITLOOM_DOS_FREE_HANDLES D:\\PROGRAM.COM"
fi
if [ -n "${BITLOOM_DOS_ESP_LEFT_SET:-}" ]; then
    write_esp_setter "$work/SETESP.COM"
    before='D:\\SETESP.COM\r\n'$before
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
mounted=$folder
if [ -n "${BITLOOM_DOS_HOST_DISK_KIB:-}" ]; then
    mkdir "$host"
    mount -t tmpfs -o "size=${BITLOOM_DOS_HOST_DISK_KIB}k" tmpfs "$host"
    cp -a "$folder"/. "$host"/
    head -c "$((${BITLOOM_DOS_HOST_FILLER_KIB:-0} * 1024))" /dev/zero >"$host/FILLER.BIN"
    mounted=$host
fi
mount=(-c "mount c \"$mounted\" ${BITLOOM_DOS_FREESIZE:+-freesize $BITLOOM_DOS_FREESIZE}")
if [ -n "${BITLOOM_DOS_SECOND_DRIVE:-}" ]; then
    mount+=(-c "mount ${BITLOOM_DOS_SECOND_DRIVE} \"$folder\"")
fi
image=
attributes=${BITLOOM_DOS_READ_ONLY:-}${BITLOOM_DOS_HIDDEN:-}${BITLOOM_DOS_SYSTEM:-}
if [ -n "${BITLOOM_DOS_IMAGE:-}${BITLOOM_DOS_FREE_CLUSTERS:-}${BITLOOM_DOS_FAT16_CLUSTER_KIB:-}$attributes" ]; then
    drive=A
    image=$work/disk.img
    make_image "$image" 160
    if [ -n "$(ls -A "$folder")" ]; then
        mcopy -s -m -i "$image" "$folder"/* ::
    fi
    if [ -n "${BITLOOM_DOS_FREE_CLUSTERS:-}" ]; then
        fill_image "$image" "$BITLOOM_DOS_FREE_CLUSTERS" "$work"
    fi
    set_attributes "$image"
    mount=(-c "imgmount a \"$image\" -t floppy")
    if [ -n "${BITLOOM_DOS_FAT16_CLUSTER_KIB:-}" ]; then
        drive=C
        cylinders=$(make_hard_disk "$image" "$work/hard.img")
        mount=(-c "imgmount c \"$work/hard.img\" -t hdd -fs fat -size 512,63,16,$cylinders")
    fi
fi

# The arguments go on the DOS command line as they stand; DOS passes them to the program
# in its command tail.
first=
if [ -n "${BITLOOM_DOS_FIRST_RUN:-}" ]; then
    first="$launch $BITLOOM_DOS_FIRST_RUN > NUL"$'\r\n'
fi
printf '@ECHO OFF\r\n%s:\r\n'"$before"'%s%s %s %s\r\n' "$drive" "$first" "$launch" "$*" "$console" \
    >"$work/RUN.BAT"
status_lines 'D:\STATUS.TXT' >>"$work/RUN.BAT"
# shellcheck disable=SC2059 # the format is this script's own lines
printf "$after" >>"$work/RUN.BAT"

status=0
SDL_VIDEODRIVER=dummy timeout "$time_limit" dosbox -conf "$work/dosbox.conf" -noconsole \
    "${mount[@]}" -c "mount d \"$work\"" "${version[@]}" -c "d:" -c "call RUN.BAT" -c "exit" \
    >"$work/dosbox.log" 2>&1 || status=$?
if [ "$status" -eq 124 ]; then
    echo "dosbox-run: DOSBox did not finish in ${time_limit} s" >&2
    exit 124
fi

if [ -n "$image" ]; then
    if [ -n "${BITLOOM_DOS_FAT16_CLUSTER_KIB:-}" ]; then
        partition_of_hard_disk "$work/hard.img" "$image"
    fi
    damage=$(image_damage "$image" 1)
    if [ -n "$damage" ]; then
        printf 'dosbox-run: fsck.fat finds the FAT image damaged:\n%s\n' "$damage" >&2
        exit 126
    fi
    copy_back "$image" "$folder"
fi
if [ "$mounted" = "$host" ]; then
    rm "$host/FILLER.BIN"
    find "$folder" -mindepth 1 -maxdepth 1 -exec rm -rf {} +
    cp -a "$host"/. "$folder"/
fi

[ -f "$work/CONSOLE.TXT" ] && cat "$work/CONSOLE.TXT"
[ -f "$work/SCREEN.BIN" ] && screen_text "$work/SCREEN.BIN"
[ -f "$work/STATUS.TXT" ] || { echo "dosbox-run: the program did not run" >&2; exit 125; }
exit "$(tr -dc 0-9 <"$work/STATUS.TXT")"
