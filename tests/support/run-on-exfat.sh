#!/bin/sh
# run-on-exfat.sh RUNS PROGRAM [ARGUMENT...]
#
# Runs the program in its working folder moved onto a fresh exFAT file system: an image on a
# loop device, mounted with exfat-fuse over the folder (exfat-fuse refuses an image file as
# root), inside the mount namespace the caller made for it (unshare -m). The folder's files
# are copied onto it first, and what the run left there is copied back into the folder
# underneath afterwards, so that the caller finds it where it looks. With RUNS "twice" the
# program runs there once before, and must succeed, so that the run checked is a second one.
#
# The run's console and exit code are the program's; what a step of the set-up says goes to
# a log, shown on standard error only when that step fails (exit code 97, 98 for a first run
# that failed). The mount, the loop device and the image are gone afterwards whatever
# happened, and so is the wine server of the run's own, which a Windows program under wine
# starts in this namespace, so that it opens files through these mounts.
set -eu
runs=$1
shift
folder=$PWD
private=$(mktemp -d)
log=$private/log
loop=

clean_up() {
    if mountpoint -q "$folder"; then
        umount "$folder" || true
    fi
    if [ -n "$loop" ]; then
        losetup -d "$loop" || true
    fi
    rm -rf "$private"
}
trap clean_up EXIT

# The program, run in the mounted folder with a temporary folder of its own.
run_program() {
    (cd "$folder" && TMPDIR=$private/tmp exec "$@")
}

# shellcheck source=tests/support/namespace-run.sh
. "$(dirname "$0")/namespace-run.sh"

mkdir "$private/tmp"
step truncate -s 16M "$private/exfat.img"
step mkfs.exfat "$private/exfat.img"
if ! loop=$(losetup -f --show "$private/exfat.img" 2>>"$log"); then
    loop=
    step false "losetup -f --show: no loop device"
fi
# The mount hides the files it is laid over, in this namespace alone.
step mount.exfat-fuse -o nonempty "$loop" "$folder"
# This shell's working folder is still the one underneath the mount.
step cp -R ./. "$folder/"
if [ "$runs" = twice ] && ! run_program "$@" >>"$log" 2>&1; then
    echo "run-on-exfat.sh: the first run failed:" >&2
    cat "$log" >&2
    exit 98
fi
code=0
run_program "$@" || code=$?
end_wine_server "$private"
find . -mindepth 1 -delete
cp -R "$folder/." .
exit "$code"
