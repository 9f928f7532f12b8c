#!/usr/bin/env bash
# Checks what the web build installs and packs: `cmake --install` into a scratch folder, then
# bitloom-VERSION-web.zip, which holds one top folder named like it with the page as the
# build assembles it, README.txt and LICENSE.txt (plain ASCII, CR LF). README.txt lists every
# file the zip holds; the page's own files come to at most 256 KiB; and the page, unpacked
# from the zip and opened from file://, passes the page's tests.
# Usage: check-web-package.sh BUILD_DIR   (a build made with emcmake; the page's tests need
# npm ci in tests/web)
set -euo pipefail

build=$(realpath "$1")
source=$(realpath "$(dirname "$0")/../..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-web-package: $*" >&2; exit 1; }
files_under() { (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort); }

limit=$((256 * 1024))
expected=$( (files_under "$build/page"; printf '%s\n' README.txt LICENSE.txt) | LC_ALL=C sort)

echo "== install"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
[ "$(files_under "$work/prefix")" = "$expected" ] ||
    fail "the install holds: $(files_under "$work/prefix" | tr '\n' ' ')"

echo "== archive"
(cd "$build" && rm -f bitloom-*-web.zip && cpack >/dev/null)
(cd "$build" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the zip"
archive=$(find "$build" -maxdepth 1 -name 'bitloom-*-web.zip')
[ -n "$archive" ] || fail "cpack made no web zip"
name=$(basename "$archive" .zip)
unzip -Z1 "$archive" >"$work/entries.txt"
! grep -qv "^$name/" "$work/entries.txt" ||
    fail "$name.zip has entries outside $name/: $(grep -v "^$name/" "$work/entries.txt" | head -n 3)"
mkdir "$work/unpacked"
(cd "$work/unpacked" && unzip -q "$archive")
top=$work/unpacked/$name
[ "$(files_under "$top")" = "$expected" ] || fail "$name.zip holds: $(files_under "$top" | tr '\n' ' ')"
for text in README.txt LICENSE.txt; do
    ! LC_ALL=C grep -q $'[^\r]$' "$top/$text" || fail "$text has lines without CR LF"
    ! LC_ALL=C grep -q $'[^\t\r -~]' "$top/$text" || fail "$text is not plain ASCII"
done
# The files README.txt says the zip holds, each of them.
tr -d '\r' <"$top/README.txt" | sed -n '/^WHAT THE ZIP HOLDS/,$p' |
    sed -n 's/^    \([^ ]*\)  .*/\1/p' | LC_ALL=C sort >"$work/named.txt"
[ "$(cat "$work/named.txt")" = "$expected" ] ||
    fail "README.txt lists $(tr '\n' ' ' <"$work/named.txt")for a zip of $(tr '\n' ' ' <<<"$expected")"
mapfile -t page_files < <(files_under "$build/page")
page_bytes=$(cd "$top" && cat -- "${page_files[@]}" | wc -c)
[ "$page_bytes" -le "$limit" ] || fail "the page is $page_bytes bytes, over $limit"
echo "the page: $page_bytes bytes"

echo "== the page unpacked from the zip"
node "$source/tests/web/page-test.js" "$top"
echo "check-web-package: $name.zip and the install are complete"
