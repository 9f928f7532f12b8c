# shellcheck shell=sh
# Sourced by the scripts that run the program in a mount namespace of their own: what they
# share.
# step COMMAND...: runs a step of the set-up, what it says going to the log "$log"; a step
# that fails shows the log on standard error and ends the script with exit code 97.
# shellcheck disable=SC2154 # log is the sourcing script's, set before any step
step() {
    if ! "$@" >>"$log" 2>&1; then
        echo "${0##*/}: $* failed:" >&2
        cat "$log" >&2
        exit 97
    fi
}

# end_wine_server PRIVATE: ends the wine server that a Windows program under wine started
# there, in the run's own temporary folder PRIVATE/tmp, so that no server outlives the
# namespace's mounts.
end_wine_server() {
    for server in "$1"/tmp/wine-*; do
        if [ -d "$server" ]; then
            TMPDIR=$1/tmp wineserver -k || true
            TMPDIR=$1/tmp wineserver -w || true
        fi
    done
}
