#!/usr/bin/env bash
# Makes the release of the committed sources four times with packaging/release.sh, each in
# a folder of its own: from this checkout under umask 027, from it again under 022 while
# working in an unrelated folder, from the first run's source archive under 077, unpacked
# and run as a user other than root when this is root, and from that archive again in a time
# zone far from UTC. Checks that a release prints nothing, that the four folders hold the
# same thirteen files, byte for byte, with fixed modes, that SHA256SUMS checks, and that lintian
# finds nothing in the Debian packages; then that a release that fails half-way leaves no
# output behind. Usage: reproducible.sh   (needs what release.sh needs, fakeroot, runuser
# and lintian)
set -euo pipefail

source=$(realpath "$(dirname "$0")/../..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "reproducible: $*" >&2; exit 1; }

release=$source/packaging/release.sh
(umask 027 && "$release" "$work/one" >"$work/one.txt" 2>&1) ||
    fail "the first release failed: $(cat "$work/one.txt")"
[ ! -s "$work/one.txt" ] || fail "the release is not quiet: $(cat "$work/one.txt")"
mkdir -p "$work/elsewhere/entirely"
(cd "$work/elsewhere/entirely" && umask 022 && "$release" "$work/two" >/dev/null 2>&1) ||
    fail "the second release failed"
archive=$(find "$work/one" -name 'bitloom-[0-9]*.tar.gz' ! -name '*-linux-*.tar.gz')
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
# A zip entry holds a local time: the release must not depend on the zone it is made in.
mkdir "$work/fourth"
tar -xzf "$archive" -C "$work/fourth"
(cd "$work/fourth" && TZ=Asia/Tokyo "./$(basename "$archive" .tar.gz)/packaging/release.sh" \
    --from "$archive" "$work/four" >/dev/null 2>&1) || fail "the release in another time zone failed"

version=$(basename "$archive" .tar.gz)
version=${version#bitloom-}
expected="SHA256SUMS
bitloom-$version-dos.zip
bitloom-$version-linux-aarch64.tar.gz
bitloom-$version-linux-armhf.tar.gz
bitloom-$version-linux-i686.tar.gz
bitloom-$version-linux-riscv64.tar.gz
bitloom-$version-linux-x86_64.tar.gz
bitloom-$version-web.zip
bitloom-$version-windows-x86_64.zip
bitloom-$version.tar.gz
bitloom_$version-1_amd64.deb
bitloom_$version-1_arm64.deb
bitloom_$version-1_armhf.deb"
[ "$(cd "$work/one" && ls | LC_ALL=C sort)" = "$expected" ] ||
    fail "the release holds: $(ls "$work/one")"
for other in two three four; do
    diff -r "$work/one" "$work/$other" >/dev/null || fail "release $other differs from the first"
done
(cd "$work/one" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not check"
# Every entry made under umask 027 has the fixed modes: folders and programs 0755, files 0644.
modes=$( { for archive_file in "$work"/one/*.tar.gz; do tar -tvzf "$archive_file"; done
           for package in "$work"/one/*.deb; do dpkg-deb -c "$package"; done
           zipinfo "$work/one/bitloom-$version-windows-x86_64.zip" | grep '^[-d]'
           zipinfo "$work/one/bitloom-$version-dos.zip" | grep '^[-d]'
           zipinfo "$work/one/bitloom-$version-web.zip" | grep '^[-d]'; } | awk '{ print $1 }' |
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
for architecture in amd64 arm64 armhf; do
    lintian --fail-on error,warning "$work/one/bitloom_$version-1_$architecture.deb" ||
        fail "lintian finds fault with the $architecture package made under umask 027"
done

# A release whose DOS build cannot be configured stops after the source archive is in place
# and the other builds are configured: it must take away what it made.
mkdir "$work/broken"
tar -xzf "$archive" -C "$work/broken"
tree=$work/broken/bitloom-$version
echo 'message(FATAL_ERROR "a broken toolchain file")' >>"$tree/cmake/dos.cmake"
(cd "$work/broken" && tar -czf "$work/broken/$(basename "$archive")" "bitloom-$version")
if "$release" --from "$work/broken/$(basename "$archive")" "$work/five" >"$work/five.txt" 2>&1; then
    fail "a release with a broken DOS build succeeded"
fi
grep -q "a broken toolchain file" "$work/five.txt" || fail "the failed release does not show why"
[ ! -e "$work/five" ] || fail "the failed release leaves: $(ls -A "$work/five")"

for file in $expected; do
    echo "reproducible: $file: $(stat -c %s "$work/one/$file") bytes, the same in all four"
done
