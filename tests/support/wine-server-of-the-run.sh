# shellcheck shell=sh
# Sourced by the scripts that run the program in a mount namespace of their own.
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
