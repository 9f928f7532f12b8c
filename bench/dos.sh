#!/usr/bin/env bash
# Times the DOS build on an emulated 386 in DOSBox at a fixed 3000 cycles (core=normal,
# cputype=386), where emulated time is stable from run to run, and prints each figure
# beside its goal: the tallest sprite (8 x 16383) and an 8 x 8 one, each beyond the time of
# an empty program's run, and whether the tallest sprite's listing is the expected one.
# Usage: bench/dos.sh [path/to/bitloom.com] [runs]. Needs dosbox.
set -euo pipefail

here=$(dirname "$(realpath "$0")")
program=$(realpath "${1:-build-dos/bitloom.com}")
runs=${2:-5}
[ -f "$program" ] || { echo "no program at $program; build it first" >&2; exit 2; }
# shellcheck source=bench/bitmaps.sh
source "$here/bitmaps.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

sprite 16383 >tall.bmp
sprite 8 >small.bmp
# int 20h: a program that ends at once.
printf '\xcd\x20' >empty.com

now_ms() { echo $(($(date +%s%N) / 1000000)); }
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

# The median wall time in ms of running PROGRAM with ARGUMENT in a folder of its own.
time_runs() {
    local program=$1 input=$2 t0
    for ((i = 0; i < runs; i++)); do
        rm -rf run && mkdir run && cp "$input" run/in.bmp
        t0=$(now_ms)
        (cd run && BITLOOM_DOSBOX_CYCLES="fixed 3000" BITLOOM_DOSBOX_SECONDS=120 \
            "$here/../tests/dos/dosbox-run.sh" "$program" in.bmp >/dev/null) || true
        echo $(($(now_ms) - t0))
    done | median
}

empty=$(time_runs "$work/empty.com" small.bmp)
small=$(time_runs "$program" small.bmp)
tall=$(time_runs "$program" tall.bmp)
listing=$(find run -maxdepth 1 -iname sprite.txt)
expected=$(for ((i = 0; i < 16383; i++)); do printf '\t.db %%11000011\r\n'; done | sha256sum)
same=no
[ "$(sha256sum <"$listing")" = "$expected" ] && same=yes

printf '%-52s %-10s %s\n' figure measured goal
printf '%-52s %-10s %s\n' "empty program, DOSBox start to end (ms)" "$empty" ""
printf '%-52s %-10s %s\n' "8 x 8 sprite, beyond the empty run (ms)" "$((small - empty))" ""
printf '%-52s %-10s %s\n' "8 x 16383 sprite, beyond the empty run (ms)" "$((tall - empty))" "<= 800"
printf '%-52s %-10s %s\n' "8 x 16383 listing as expected" "$same" "yes"
