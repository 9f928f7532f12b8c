#!/bin/sh
# run-on-two-tmpfs.sh FILE HOLD PROGRAM [ARGUMENT...]
#
# Runs the program in its working folder moved onto a fresh tmpfs, with the folder's FILE
# moved alone onto a second fresh tmpfs, mounted at other/ in the first, inside the mount
# namespace the caller made for it (unshare -m). sprite.txt is the first file made on the
# first tmpfs and FILE the first on the second, so that where the kernel numbers each tmpfs's
# inodes from the start the two get one inode number: under wine, one file ID on two volumes
# of serial 0. Every copy keeps its modification time to the nanosecond (cp -p). With HOLD
# "held", the program being a Windows one under wine (its command wine and bitloom.exe),
# hold-without-sharing.exe, beside bitloom.exe, holds sprite.txt open with no sharing while
# the program runs.
#
# The run's console and exit code are the program's; what a step of the set-up says goes to
# a log, shown on standard error only when that step fails (exit code 97; 96 when the two
# files did not get one inode number). Afterwards what the run left is copied back into the
# folder underneath, FILE to its place; the mounts, the holder and the wine server of the
# run's own, which a Windows program under wine starts in this namespace so that it opens
# files through these mounts, are gone whatever happened.
set -eu
file=$1
hold=$2
shift 2
folder=$PWD
private=$(mktemp -d)
log=$private/log
holder=

# shellcheck source=tests/support/namespace-run.sh
. "$(dirname "$0")/namespace-run.sh"

clean_up() {
    if [ -n "$holder" ]; then
        exec 3>&-
        wait "$holder" || true
    fi
    end_wine_server "$private"
    if mountpoint -q "$folder/other"; then
        umount "$folder/other" || true
    fi
    if mountpoint -q "$folder"; then
        umount "$folder" || true
    fi
    rm -rf "$private"
}
trap clean_up EXIT

# sprite.txt held with no sharing by the helper beside the Windows program "$2", run by wine
# "$1" in the mounted folder, once it says that it holds the file.
hold_listing() {
    mkfifo "$private/hold-input"
    (cd "$folder" && TMPDIR=$private/tmp exec "$1" "$(dirname "$2")/hold-without-sharing.exe" \
        sprite.txt <"$private/hold-input" >"$private/hold-said" 2>>"$log") &
    holder=$!
    exec 3>"$private/hold-input"
    tries=0
    while ! grep -q held "$private/hold-said" && [ "$tries" -lt 600 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    if ! grep -qx "held.\{0,1\}" "$private/hold-said"; then
        echo "run-on-two-tmpfs.sh: sprite.txt was not held:" >&2
        cat "$private/hold-said" "$log" >&2
        exit 97
    fi
}

mkdir "$private/tmp"
# The mount hides the files it is laid over, in this namespace alone; this shell's working
# folder is still the one underneath.
step mount -t tmpfs first "$folder"
if [ -e sprite.txt ]; then
    step cp -p sprite.txt "$folder/"
fi
step mkdir "$folder/other"
step mount -t tmpfs second "$folder/other"
step cp -p "$file" "$folder/other/"
step find . -mindepth 1 -maxdepth 1 ! -name sprite.txt ! -name "$file" -exec cp -pR {} "$folder/" ";"
if [ -e sprite.txt ] &&
    [ "$(stat -c %i "$folder/sprite.txt")" != "$(stat -c %i "$folder/other/$file")" ]; then
    echo "run-on-two-tmpfs.sh: sprite.txt and $file did not get one inode number" >&2
    exit 96
fi
if [ "$hold" = held ]; then
    hold_listing "$@"
fi
code=0
(cd "$folder" && TMPDIR=$private/tmp exec "$@") || code=$?
cp -p "$folder/other/$file" "$folder/$file"
umount "$folder/other"
rmdir "$folder/other"
find . -mindepth 1 -delete
cp -pR "$folder/." .
exit "$code"
