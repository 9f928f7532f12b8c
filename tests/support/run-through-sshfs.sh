#!/bin/bash
# run-through-sshfs.sh CONSOLE PROGRAM [ARGUMENT...]
#
# Runs the program in its working folder while the same folder is also mounted, beside it
# as ../m, through sshfs from an sshd of its own on a free port of 127.0.0.1, inside the
# mount namespace the caller made for it (unshare -m). The sshd has its own host key and
# takes the one key made for this run. For the ../m beside the folder, the folder's parent
# is covered, in this namespace alone, by an overlay of itself, so that all it holds (the
# program, a wine prefix) is still there, with the folder itself bound back in and m and the
# run's own private folder made in the overlay's upper layer. With CONSOLE not empty, the
# program's console goes into that file, redirected by this shell.
#
# The run's console and exit code are the program's; what a step of the set-up says goes to
# a log, shown on standard error only when that step fails (exit code 97). The sshfs mount
# and the sshd are gone afterwards whatever happened, and so is the wine server of the run's
# own, which a Windows program under wine starts in this namespace, so that it opens files
# through these mounts.
set -eu
console=$1
shift
folder=$PWD
top=${folder%/*}
private=
log=/dev/null
sshd_pid=

clean_up() {
    if mountpoint -q "$top/m"; then
        umount "$top/m" || true
    fi
    if [ -n "$sshd_pid" ]; then
        kill "$sshd_pid" || true
    fi
}
trap clean_up EXIT

# The program, run in the folder with a temporary folder of its own.
run_program() {
    if [ -n "$console" ]; then
        (cd "$folder" && TMPDIR=$private/tmp exec "$@" >"$console")
    else
        (cd "$folder" && TMPDIR=$private/tmp exec "$@")
    fi
}

# shellcheck source=tests/support/namespace-run.sh
. "$(dirname "$0")/namespace-run.sh"

# Starts the sshd on a free port, which it then holds: sshd binds it before it goes into the
# background, and fails when another holds it.
start_sshd() {
    local attempt
    for attempt in $(seq 20); do
        port=$((20000 + RANDOM % 40000))
        if /usr/sbin/sshd -f /dev/null -h "$private/host_key" -p "$port" \
            -o ListenAddress=127.0.0.1 -o PidFile="$private/sshd.pid" \
            -o AuthorizedKeysFile="$private/authorized_keys" -o StrictModes=no \
            -o PermitRootLogin=prohibit-password -o PasswordAuthentication=no -o UsePAM=no \
            -o Subsystem="sftp internal-sftp" >>"$log" 2>&1; then
            # The sshd in the background writes its pid file a moment after the start returns.
            for _ in $(seq 100); do
                sshd_pid=$(cat "$private/sshd.pid" 2>/dev/null) && [ -n "$sshd_pid" ] && return 0
                sleep 0.05
            done
            echo "no pid file from the sshd on port $port" >>"$log"
            return 1
        fi
        echo "attempt $attempt: port $port" >>"$log"
    done
    return 1
}

# A tmpfs over /run, for this namespace alone, holds sshd's privilege separation folder, the
# overlay's upper layer and the folder's own mount while the folder's parent is covered.
if ! mount -t tmpfs run /run; then
    echo "run-through-sshfs.sh: cannot cover /run with a tmpfs" >&2
    exit 97
fi
mkdir /run/sshd /run/folder /run/upper /run/work
mount --bind "$folder" /run/folder
if ! mount -t overlay overlay -o "lowerdir=$top,upperdir=/run/upper,workdir=/run/work" "$top"; then
    echo "run-through-sshfs.sh: cannot cover $top with an overlay of itself" >&2
    exit 97
fi
mount --move /run/folder "$folder"
mkdir -p "$top/m"
private=$(mktemp -d "$top/sshfs-run.XXXXXX")
mkdir "$private/tmp"
log=$private/log
step ssh-keygen -q -t ed25519 -N "" -f "$private/host_key"
step ssh-keygen -q -t ed25519 -N "" -f "$private/user_key"
cp "$private/user_key.pub" "$private/authorized_keys"
step start_sshd
step sshfs -F /dev/null -p "$port" \
    -o IdentityFile="$private/user_key",StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null \
    -o LogLevel=ERROR "root@127.0.0.1:$folder" "$top/m"
code=0
run_program "$@" || code=$?
end_wine_server "$private"
exit "$code"
