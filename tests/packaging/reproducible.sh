#!/usr/bin/env bash
# Makes the release of the committed sources three times with packaging/release.sh, each in
# a folder of its own and under another umask: from this checkout under umask 027, from it
# again under 022 while working in an unrelated folder, and from the first run's source
# archive under 077, unpacked and run as a user other than root when this is root. Checks
# that the three folders hold the same six files, byte for byte, with fixed modes, that
# SHA256SUMS checks, and that lintian finds nothing in the Debian package.
# Usage: reproducible.sh   (needs what release.sh needs, fakeroot, runuser and lintian)
set -euo pipefail

source=$(realpath "$(dirname "$0")/../..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "reproducible: $*" >&2; exit 1; }

release=$source/packaging/release.sh
(umask 027 && "$release" "$work/one" >/dev/null 2>&1) || fail "the first release failed"
mkdir -p "$work/elsewhere/entirely"
(cd "$work/elsewhere/entirely" && umask 022 && "$release" "$work/two" >/dev/null 2>&1) ||
    fail "the second release failed"
archive=$(find "$work/one" -name 'bitloom-[0-9]*.tar.gz' ! -name '*-Linux.tar.gz')
# As a downloader would: the source archive unpacked, and its own release.sh run on it, by
# another user where this one is root.
other=()
if [ "$(id -u)" -eq 0 ]; then
    other=(runuser -u nobody -- env HOME="$work/third")
fi
mkdir "$work/third"
cp "$archive" "$work/third/"
tar -xzf "$archive" -C "$work/third"
chmod 755 "$work"
[ ${#other[@]} -eq 0 ] || chown -R nobody "$work/third"
(cd "$work/third" && umask 077 && "${other[@]}" env TMPDIR="$work/third" \
    "./$(basename "$archive" .tar.gz)/packaging/release.sh" --from "$(basename "$archive")" \
    "$work/third/out" >/dev/null 2>&1) || fail "the release from the source archive failed"
mv "$work/third/out" "$work/three"

version=$(basename "$archive" .tar.gz)
version=${version#bitloom-}
expected="SHA256SUMS
bitloom-$version-Linux.tar.gz
bitloom-$version-dos.zip
bitloom-$version-windows-x86_64.zip
bitloom-$version.tar.gz
bitloom_$version-1_amd64.deb"
[ "$(cd "$work/one" && ls | LC_ALL=C sort)" = "$expected" ] ||
    fail "the release holds: $(ls "$work/one")"
for other in two three; do
    diff -r "$work/one" "$work/$other" >/dev/null || fail "release $other differs from the first"
done
(cd "$work/one" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not check"
# Every entry made under umask 027 has the fixed modes: folders and programs 0755, files 0644.
modes=$( { tar -tvzf "$work/one/bitloom-$version-Linux.tar.gz"
           tar -tvzf "$work/one/bitloom-$version.tar.gz"
           dpkg-deb -c "$work/one/bitloom_$version-1_amd64.deb"
           zipinfo "$work/one/bitloom-$version-windows-x86_64.zip" | grep '^[-d]'
           zipinfo "$work/one/bitloom-$version-dos.zip" | grep '^[-d]'; } | awk '{ print $1 }' |
         sort -u)
[ -z "$(grep -vx -e 'drwxr-xr-x' -e '-rw-r--r--' -e '-rwxr-xr-x' <<<"$modes")" ] ||
    fail "entries with other modes: $(tr '\n' ' ' <<<"$modes")"

# The FreeDOS package's SOURCES.ZIP holds every file of the source archive.
mkdir "$work/dos"
(cd "$work/dos" && unzip -q "$work/one/bitloom-$version-dos.zip") || fail "the DOS zip does not unpack"
[ -f "$work/dos/SOURCE/BITLOOM/SOURCES.ZIP" ] || fail "the FreeDOS package has no SOURCES.ZIP"
[ "$(unzip -Z1 "$work/dos/SOURCE/BITLOOM/SOURCES.ZIP" | grep -v '/$' | LC_ALL=C sort)" = \
    "$(tar -tzf "$archive" | grep -v '/$' | LC_ALL=C sort)" ] ||
    fail "SOURCES.ZIP does not hold the source archive's files"
lintian --fail-on error,warning "$work/one/bitloom_$version-1_amd64.deb" ||
    fail "lintian finds fault with the Debian package made under umask 027"
for file in $expected; do
    echo "reproducible: $file: $(stat -c %s "$work/one/$file") bytes, the same in all three"
done
