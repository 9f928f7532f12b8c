#!/usr/bin/env bash
# Runs a DOS program in a headless DOSBox, the way a user at the DOS prompt would, with the
# current folder as drive C: and its current directory. Prints what the program wrote to
# standard output (CR LF line ends and all) and exits with its exit code, as ERRORLEVEL gave
# it: 0, 1, or 2 for anything higher. 124 means DOSBox did not finish in time
# (the setting DOSBOX_SECONDS), 125 that the program did not run, 126 that
# fsck.fat finds the FAT image damaged.
#
# Usage: dosbox-run.sh PROGRAM.COM [ARGUMENT...]
#        dosbox-run.sh BATCH.BAT [ARGUMENT...]   (a batch file, called from D:; DOSBox's shell
#                                                does not redirect what a called batch file
#                                                prints, so the console that comes back is
#                                                the text screen, cleared before the call and
#                                                read after it: its last 25 lines at most)
#
# The settings marked dosbox in dos-settings.sh, which reads them from the environment, say
# where the folder goes and how the program runs. A folder that goes onto a FAT image or a host
# disk of its own is emptied afterwards and given back that disk's files, each with its time
# of last change, the filler left out; a damaged image fails the run. Needs dosbox, and for
# an image dosfstools and mtools.
set -euo pipefail

here=$(dirname "$(realpath "$0")")
# shellcheck source=tests/dos/dos-settings.sh
source "$here/dos-settings.sh"
# shellcheck source=tests/dos/fat-image.sh
source "$here/fat-image.sh"
program=$(realpath "$1")
shift
folder=$PWD
work=$(mktemp -d)
host=$work/host
trap 'if mountpoint -q "$host"; then umount "$host"; fi; rm -rf "$work"' EXIT
time_limit=${setting[DOSBOX_SECONDS]}

launch='D:\PROGRAM.COM'
console=${setting[DOS_CONSOLE]:-'> D:\CONSOLE.TXT'}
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
if [ -n "${setting[DOS_FREE_HANDLES]}" ]; then
    cp "$(dirname "$program")/handle-launcher.com" "$work/HANDLES.COM"
    launch="D:\\HANDLES.COM ${setting[DOS_FREE_HANDLES]} D:\\PROGRAM.COM"
fi
if [ -n "${setting[DOS_FAILING_COMMIT]}" ]; then
    cp "$(dirname "$program")/commit-launcher.com" "$work/COMMIT.COM"
    launch='D:\COMMIT.COM'
fi
if [ -n "${setting[DOS_ESP_LEFT_SET]}" ]; then
    write_esp_setter "$work/SETESP.COM"
    before='D:\\SETESP.COM\r\n'$before
fi
version=()
if [ -n "${setting[DOS_VERSION]}" ]; then
    version=(-c "ver set ${setting[DOS_VERSION]}")
fi

# Without sound DOSBox leaves at once after its last command; a 386 core refuses any
# instruction that a 386 lacks, so a build that slipped one in hangs and runs out of time.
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
cycles=${setting[DOSBOX_CYCLES]}
CONF

drive=C
mounted=$folder
if [ -n "${setting[DOS_HOST_DISK_KIB]}" ]; then
    mkdir "$host"
    mount -t tmpfs -o "size=${setting[DOS_HOST_DISK_KIB]}k" tmpfs "$host"
    cp -a "$folder"/. "$host"/
    head -c "$((setting[DOS_HOST_FILLER_KIB] * 1024))" /dev/zero >"$host/FILLER.BIN"
    mounted=$host
fi
freesize=${setting[DOS_FREESIZE]}
mount=(-c "mount c \"$mounted\" ${freesize:+-freesize $freesize}")
if [ -n "${setting[DOS_SECOND_DRIVE]}" ]; then
    mount+=(-c "mount ${setting[DOS_SECOND_DRIVE]} \"$folder\"")
fi
image=
attributes=${setting[DOS_READ_ONLY]}${setting[DOS_HIDDEN]}${setting[DOS_SYSTEM]}
if [ -n "${setting[DOS_IMAGE]}${setting[DOS_FREE_CLUSTERS]}${setting[DOS_FAT16_CLUSTER_KIB]}${setting[DOS_SUBDIRECTORY]}$attributes" ]; then
    drive=A
    image=$work/disk.img
    image_of_folder "$image" 160 "$folder" "$work"
    set_attributes "$image"
    mount=(-c "imgmount a \"$image\" -t floppy")
    if [ -n "${setting[DOS_FAT16_CLUSTER_KIB]}" ]; then
        drive=C
        cylinders=$(make_hard_disk "$image" "$work/hard.img")
        mount=(-c "imgmount c \"$work/hard.img\" -t hdd -fs fat -size 512,63,16,$cylinders")
    fi
fi

{
    printf '@ECHO OFF\r\n%s:\r\n'"$before" "$drive"
    subdirectory_line
    run_lines "$launch" "$*" "$console" 'D:\STATUS.TXT'
    # shellcheck disable=SC2059 # the format is this script's own lines
    printf "$after"
} >"$work/RUN.BAT"

status=0
SDL_VIDEODRIVER=dummy timeout "$time_limit" dosbox -conf "$work/dosbox.conf" -noconsole \
    "${mount[@]}" -c "mount d \"$work\"" "${version[@]}" -c "d:" -c "call RUN.BAT" -c "exit" \
    >"$work/dosbox.log" 2>&1 || status=$?
if [ "$status" -eq 124 ]; then
    echo "dosbox-run: DOSBox did not finish in ${time_limit} s" >&2
    exit 124
fi

if [ -n "$image" ]; then
    if [ -n "${setting[DOS_FAT16_CLUSTER_KIB]}" ]; then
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
