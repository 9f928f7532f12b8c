#!/usr/bin/env bash
# Measures the converter beside cat on large and tall inputs and prints each figure beside
# its goal. Usage: bench/run.sh [path/to/bitloom] [pairs]
# Needs strace and GNU time (/usr/bin/time). Inputs are made in a temporary folder.
set -euo pipefail

bitloom=$(realpath "${1:-build/bitloom}")
pairs=${2:-9}
[ -x "$bitloom" ] || { echo "no executable at $bitloom; build it first" >&2; exit 2; }
# shellcheck source=bench/bitmaps.sh
source "$(dirname "$(realpath "$0")")/bitmaps.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# A bitmap of the given size in bytes that is 16 pixels wide: it fails the width test only
# after the whole file has been reversed.
wide_bitmap() {
    local size=$1
    { bitmap_header 16 100 "$size"; head -c $((size - 62)) /dev/urandom; } >"wide-$size.bmp"
}

tall_sprite() { sprite 16383 >tall.bmp; }
small_sprite() { sprite 8 >small.bmp; }

now_ns() { date +%s%N; }

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

# Times bitloom and cat in alternating pairs, so that both see the same load, and prints the
# median ratio bitloom / cat with the median times of each in ms.
time_pairs() {
    local input=$1 t0 t1 t2
    mkdir -p run
    : >pairs.txt
    cd run
    for ((i = 0; i < pairs; i++)); do
        t0=$(now_ns); cat "../$input" >../copy; t1=$(now_ns)
        "$bitloom" "../$input" >/dev/null || true; t2=$(now_ns)
        echo "$((t2 - t1)) $((t1 - t0))" >>../pairs.txt
    done
    cd ..
    printf '%s %s %s\n' \
        "$(awk '{ printf "%.3f\n", $1 / $2 }' pairs.txt | median)" \
        "$(awk '{ print $1 / 1e6 }' pairs.txt | median)" \
        "$(awk '{ print $2 / 1e6 }' pairs.txt | median)"
}

syscalls() {
    local input=$1
    (cd run && strace -f -c -o ../strace.txt "$bitloom" "../$input" >/dev/null) || true
    awk '$NF == "total" { print $(NF - 2) }' strace.txt
}

peak_kib() {
    local input=$1
    (cd run && /usr/bin/time -f %M -o ../time.txt "$bitloom" "../$input" >/dev/null) || true
    tail -n 1 time.txt
}

wide_bitmap $((64 * 1024 * 1024))
wide_bitmap $((128 * 1024 * 1024))
tall_sprite
small_sprite

mib64=wide-$((64 * 1024 * 1024)).bmp
read -r ratio bitloom_ms cat_ms < <(time_pairs "$mib64")
wide_calls=$(syscalls "$mib64")
tall_calls=$(syscalls tall.bmp)
big_kib=$(peak_kib wide-$((128 * 1024 * 1024)).bmp)
small_kib=$(peak_kib small.bmp)

printf '%-52s %-14s %s\n' "figure" "measured" "goal"
printf '%-52s %-14s %s\n' "64 MiB, wrong width: time / time of cat ($pairs pairs)" \
    "$ratio" "<= 1.5"
printf '%-52s %-14s %s\n' "  median ms: bitloom, cat" "$bitloom_ms, $cat_ms" ""
printf '%-52s %-14s %s\n' "64 MiB, wrong width: system calls" "$wide_calls" \
    "<= $((3 * 1024 + 200))"
printf '%-52s %-14s %s\n' "8 x 16383 sprite: system calls" "$tall_calls" "<= $((16383 + 300))"
printf '%-52s %-14s %s\n' "peak memory, 128 MiB input minus 94-byte sprite" \
    "$((big_kib - small_kib)) KiB" "<= 1024 KiB"
