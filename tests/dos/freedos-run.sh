#!/usr/bin/env bash
# Runs a DOS program on a real DOS kernel, FreeDOS booted headless in QEMU, the way a user at
# the DOS prompt would, with the current folder as the current drive. The same contract as
# dosbox-run.sh: prints what the program wrote to standard output (CR LF line ends and all)
# and exits with its exit code as ERRORLEVEL gave it: 0, 1, or 2 for anything higher. 124
# means QEMU did not finish in time (the setting FREEDOS_SECONDS), 125 that the
# program did not run, 126 that fsck.fat finds the data floppy damaged.
#
# Usage: freedos-run.sh PROGRAM.COM [ARGUMENT...]
#        freedos-run.sh BATCH.BAT [ARGUMENT...]   (a batch file, called from B:; FreeCOM
#                                                 does not redirect what a called batch
#                                                 file prints, so no console comes back)
#
# Drive A: is a copy of the FreeDOS boot floppy (the setting FREEDOS_IMAGE), which holds the
# program, the run's AUTOEXEC.BAT and the console it captures. The folder goes onto a 1.44 MB
# data floppy with 2 KiB clusters, drive B:; after the run the floppy is checked with
# fsck.fat and its files are copied back into the folder, which is emptied first. The
# settings marked freedos in dos-settings.sh, which reads them from the environment, change
# the data disk and how the program runs. Needs qemu-system-i386, dosfstools and mtools.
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
trap 'rm -rf "$work"' EXIT
time_limit=${setting[FREEDOS_SECONDS]}
export MTOOLS_NO_VFAT=1

# The shared boot floppy is never changed: the run boots a copy.
cp "${setting[FREEDOS_IMAGE]}" "$work/a.img"
chmod u+w "$work/a.img"
launch=A:\\PROGRAM.COM
case "$program" in
    *.[bB][aA][tT])
        mcopy -i "$work/a.img" "$program" ::PROGRAM.BAT
        launch='CALL A:\\PROGRAM.BAT' ;;
    *) mcopy -i "$work/a.img" "$program" ::PROGRAM.COM ;;
esac

data=$work/b.img
make_image "$data" 1440 -s 4
# Upper-case 8.3 names, as DOS writes them, so that no long-name entry is made; each file
# keeps its time of last change, in local time, as DOS keeps it.
make_subdirectory "$data"
for entry in "$folder"/* "$folder"/.[!.]*; do
    [ -e "$entry" ] || continue
    mcopy -s -m -i "$data" "$entry" "$(folder_on_image)$(basename "$entry" | tr a-z A-Z)"
done
fill_subdirectory "$data" "$work"
if [ -n "${setting[DOS_FREE_CLUSTERS]}" ]; then
    fill_image "$data" "${setting[DOS_FREE_CLUSTERS]}" "$work"
fi
set_attributes "$data"
before=
if [ -n "${setting[DOS_ESP_LEFT_SET]}" ]; then
    write_esp_setter "$work/SETESP.COM"
    mcopy -i "$work/a.img" "$work/SETESP.COM" ::SETESP.COM
    before='A:\\SETESP.COM\r\n'
fi

if [ -n "${setting[DOS_MEMORY_KIB]}" ]; then
    mcopy -i "$work/a.img" "$(dirname "$program")/memory-launcher.com" ::LAUNCH.COM
    launch="A:\\LAUNCH.COM ${setting[DOS_MEMORY_KIB]}"
fi
if [ -n "${setting[DOS_FREE_HANDLES]}" ]; then
    mcopy -i "$work/a.img" "$(dirname "$program")/handle-launcher.com" ::HANDLES.COM
    launch="A:\\HANDLES.COM ${setting[DOS_FREE_HANDLES]} $launch"
fi
console=${setting[DOS_CONSOLE]:-'> A:\CONSOLE.TXT'}

# Every run ends with QUIT.COM, which ends QEMU once DOS has written everything out.
data_drive=B
[ -n "${setting[DOS_FAT32]}" ] && data_drive=C
{
    printf '@ECHO OFF\r\n%s:\r\n'"$before" "$data_drive"
    subdirectory_line
    run_lines "$launch" "$*" "$console" 'A:\STATUS.TXT'
    printf 'A:\\QUIT.COM\r\n'
} >"$work/AUTOEXEC.BAT"
mcopy -o -i "$work/a.img" "$work/AUTOEXEC.BAT" ::AUTOEXEC.BAT
if [ -n "${setting[FREEDOS_VERSION]}" ]; then
    { mtype -i "$work/a.img" ::CONFIG.SYS; printf 'VERSION=%s\r\n' "${setting[FREEDOS_VERSION]}"; } \
        >"$work/CONFIG.SYS"
    mcopy -o -i "$work/a.img" "$work/CONFIG.SYS" ::CONFIG.SYS
fi

protect=
[ -n "${setting[DOS_WRITE_PROTECTED]}" ] && protect=,readonly=on
data_disk=(-drive "file=$data,format=raw,if=floppy,index=1$protect")
if [ -n "${setting[DOS_FAT32]}" ]; then
    make_hard_disk "$data" "$work/hard.img" >/dev/null
    data_disk=(-drive "file=$work/hard.img,format=raw,if=ide,index=0$protect")
fi
# QEMU's monitor, when the floppy is to be write-protected during the run, reads commands
# from one FIFO and writes its answers into another, which QEMU itself holds open.
monitor=()
if [ -n "${setting[FREEDOS_PROTECT_DURING_LISTING]}" ]; then
    mkfifo "$work/monitor.in" "$work/monitor.out"
    monitor=(-monitor "pipe:$work/monitor")
fi
timeout "$time_limit" qemu-system-i386 -display none -m 16 -no-reboot -boot a \
    -drive "file=$work/a.img,format=raw,if=floppy,index=0" \
    "${data_disk[@]}" \
    -device isa-debug-exit,iobase=0xf4,iosize=0x04 "${monitor[@]}" >"$work/qemu.log" 2>&1 &
qemu=$!
# The listing's lines reach the floppy as DOS writes its buffers out: once a thousand of them
# are there, the listing is under way, and the floppy is write-protected under it.
if [ -n "${setting[FREEDOS_PROTECT_DURING_LISTING]}" ]; then
    while kill -0 "$qemu" 2>/dev/null; do
        if [ "$(grep -a -c $'\t\\.db %' "$data" || true)" -gt 1000 ]; then
            printf 'change floppy1 %s raw read-only\n' "$data" >"$work/monitor.in"
            break
        fi
        sleep 0.1
    done
fi
status=0
wait "$qemu" || status=$?
# QUIT.COM's write to the exit port ends QEMU with status 1.
if [ "$status" -eq 124 ]; then
    echo "freedos-run: QEMU did not finish in ${time_limit} s" >&2
    exit 124
fi

if [ -n "${setting[DOS_FAT32]}" ]; then
    partition_of_hard_disk "$work/hard.img" "$data"
fi
damage=$(image_damage "$data" 0)
if [ -n "$damage" ]; then
    printf 'freedos-run: fsck.fat finds the data floppy damaged:\n%s\n' "$damage" >&2
    exit 126
fi
copy_back "$data" "$folder"

mtype -i "$work/a.img" ::CONSOLE.TXT 2>/dev/null || true
rc=$(mtype -i "$work/a.img" ::STATUS.TXT 2>/dev/null | tr -dc 0-9) || true
[ -n "$rc" ] || { echo "freedos-run: the program did not run" >&2; exit 125; }
exit "$rc"
