#!/usr/bin/env bash
# Checks what a build installs and packs: `cmake --install` into a scratch prefix, then the
# CPack archive, each holding the program, the man page, README and LICENSE, and the packed
# program converting the sample sprite. Usage: check-package.sh BUILD_DIR [wine|dos]
# With "wine" the build is a Windows one: a .zip of bitloom.exe, README.txt, LICENSE.txt and
# MANUAL.txt, the text files with CR LF line ends, whose program runs under wine.
# With "dos" it is a DOS one: a FreeDOS package, APPINFO\BITLOOM.LSM, BIN\BITLOOM.COM and
# DOC\BITLOOM\ with README.TXT and LICENSE.TXT (plain ASCII, CR LF, at most 80 columns),
# whose program runs in DOSBox; the LSM entry must hold every field FreeDOS reads.
set -euo pipefail

build=$(realpath "$1")
runner=${2:-}
source=$(realpath "$(dirname "$0")/../..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

exe=bin/bitloom
expected_files="$exe
share/doc/bitloom/LICENSE
share/doc/bitloom/README.md
share/doc/bitloom/changelog.Debian.gz
share/doc/bitloom/copyright
share/man/man1/bitloom.1.gz"
man_page=share/man/man1/bitloom.1.gz
if [ "$runner" = wine ]; then
    exe=bitloom.exe
    expected_files="LICENSE.txt
MANUAL.txt
README.txt
bitloom.exe"
    text_files="LICENSE.txt MANUAL.txt README.txt"
fi
run_with=$runner
if [ "$runner" = dos ]; then
    exe=BIN/BITLOOM.COM
    expected_files="APPINFO/BITLOOM.LSM
BIN/BITLOOM.COM
DOC/BITLOOM/LICENSE.TXT
DOC/BITLOOM/README.TXT"
    text_files="APPINFO/BITLOOM.LSM DOC/BITLOOM/README.TXT DOC/BITLOOM/LICENSE.TXT"
    run_with=$source/tests/dos/dosbox-run.sh
fi

fail() { echo "check-package: $*" >&2; exit 1; }

# The files under a folder, relative to it, one a line, sorted.
files_under() { (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort); }

# Runs the program in a fresh folder on the sample and compares the listing with the one
# the sample's drawing gives.
converts_sample() {
    local program=$1 run="$work/run-$RANDOM"
    mkdir "$run"
    cp "$source/examples/sprite.bmp" "$run/sprite.bmp"
    (cd "$run" && $run_with "$program" sprite.bmp >"$work/console.txt") ||
        fail "$program did not convert the sample"
    # DOS gives the file it creates an upper-case name.
    [ -f "$run/sprite.txt" ] || mv "$run/SPRITE.TXT" "$run/sprite.txt"
    "$source/tests/support/listing-of-drawing.sh" "$source/examples/sprite.pbm" >"$run/expected.txt"
    cmp -s "$run/sprite.txt" "$run/expected.txt" || fail "$program wrote a wrong listing"
}

echo "== install"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
[ "$(files_under "$work/prefix")" = "$expected_files" ] ||
    fail "the install holds: $(files_under "$work/prefix")"
if [ -n "${text_files:-}" ]; then
    for text in $text_files; do
        ! LC_ALL=C grep -q $'[^\r]$' "$work/prefix/$text" || fail "$text has lines without CR LF"
    done
fi
if [ "$runner" = dos ]; then
    for text in $text_files; do
        ! LC_ALL=C grep -q $'[^\t\r -~]' "$work/prefix/$text" || fail "$text is not plain ASCII"
        ! tr -d '\r' <"$work/prefix/$text" | grep -q '.\{81\}' || fail "$text is wider than 80 columns"
    done
    lsm=$(tr -d '\r' <"$work/prefix/APPINFO/BITLOOM.LSM")
    for field in Title Version Entered-date Description Keywords Author Maintained-by; do
        grep -q "^$field: *[^ ]" <<<"$lsm" || fail "the LSM entry has no $field"
    done
    grep -qx 'Begin3' <<<"$(head -n 1 <<<"$lsm")" || fail "the LSM entry does not begin with Begin3"
    grep -qx 'End' <<<"$(tail -n 1 <<<"$lsm")" || fail "the LSM entry does not end with End"
    grep -q '^Platforms: *DOS$' <<<"$lsm" || fail "the LSM entry is not for DOS"
    grep -q '^Copying-policy: *MIT$' <<<"$lsm" || fail "the LSM entry has no MIT copying policy"
    grep -q '^Entered-date: *[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]$' <<<"$lsm" ||
        fail "the LSM entry's date is not a date"
    # The manual holds every message of the README's table, which it is made from.
    sed -n '/^| Situation | Message/,/^$/p' "$source/README.md" | tail -n +3 |
        awk -F'|' '{ print $3 }' | tr -d '`' | sed 's| / |\n|' | sed 's/^ *//; s/ *$//' |
        sort -u | while read -r message; do
            [ -z "$message" ] || grep -qF -- "$message" "$work/prefix/DOC/BITLOOM/README.TXT" ||
                fail "the DOS manual lacks the message \"$message\""
        done
elif [ -z "${text_files:-}" ]; then
    zcat -f "$work/prefix/$man_page" | groff -man -ww -z 2>"$work/groff.txt"
    [ ! -s "$work/groff.txt" ] || fail "the man page has warnings: $(cat "$work/groff.txt")"
fi
converts_sample "$work/prefix/$exe"

echo "== archive"
(cd "$build" && cpack >/dev/null)
(cd "$build" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the archives"
archive=$(find "$build" -maxdepth 1 \( -name 'bitloom-*.tar.gz' -o -name 'bitloom-*.zip' \) | head -n 1)
[ -n "$archive" ] || fail "cpack made no archive"
case "$runner:$archive" in
    wine:*-windows-x86_64.zip | dos:*-dos.zip | :*.tar.gz) ;;
    *) fail "wrong kind of archive: $archive" ;;
esac
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$archive")
# The DOS archive unpacks into the current folder, as DOS users expect; the others into a
# folder of their own.
top=$work/unpacked
[ "$runner" = dos ] || top=$(find "$work/unpacked" -mindepth 1 -maxdepth 1 -type d)
[ "$(files_under "$top")" = "$expected_files" ] ||
    fail "$(basename "$archive") holds: $(files_under "$top")"
converts_sample "$top/$exe"
echo "check-package: $(basename "$archive") and the install are complete"
