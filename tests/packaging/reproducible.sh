#!/usr/bin/env bash
# Builds the committed sources twice, from clones in two unrelated folders and under two
# umasks (027, then 022), for Linux, Windows and DOS, and checks that cpack makes the same
# archives, byte for byte, and the same SHA256SUMS. Usage: reproducible.sh
set -euo pipefail

source=$(realpath "$(dirname "$0")/../..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "reproducible: $*" >&2; exit 1; }

build_all() {
    local tree=$1
    git clone -q "$source" "$tree"
    cd "$tree"
    cmake -S . -B build -DBITLOOM_TESTS=OFF >/dev/null
    cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
        -DBITLOOM_TESTS=OFF >/dev/null
    cmake -S . -B build-dos -DCMAKE_TOOLCHAIN_FILE=cmake/dos.cmake -DBITLOOM_TESTS=OFF >/dev/null
    for folder in build build-windows build-dos; do
        cmake --build "$folder" -j2 >/dev/null
        (cd "$folder" && cpack >/dev/null)
    done
}

first=$work/one/bitloom
second=$work/two/elsewhere/entirely/bitloom-sources
(umask 027 && build_all "$first")
(umask 022 && build_all "$second")

compared=0
for file in build/SHA256SUMS build-windows/SHA256SUMS build-dos/SHA256SUMS \
    build/bitloom-*.tar.gz build/bitloom_*.deb build-windows/bitloom-*.zip \
    build-dos/bitloom-*.zip; do
    for found in "$first"/$file; do
        name=${found#"$first"/}
        [ -f "$found" ] || fail "no $name was made"
        cmp -s "$found" "$second/$name" || fail "$name differs between the two builds"
        echo "reproducible: $name: $(stat -c %s "$found") bytes, the same in both"
        compared=$((compared + 1))
    done
done
[ "$compared" -eq 7 ] || fail "compared $compared files, expected 7"
