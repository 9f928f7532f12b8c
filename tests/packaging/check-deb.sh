#!/usr/bin/env bash
# Checks the Debian package of a Linux build the way a user meets it: lintian, pedantic and
# with its informational tags, finds nothing the package's overrides do not explain; every
# document over 4 kB, and the news and changelog, is compressed with gzip -9n; `apt-get
# install` puts bitloom on the path, its man page and the news in place, the installed
# program converts the installed sample, and `apt-get remove` leaves none of its files. It
# depends on nothing but the glibc the README names, which the releases it names all have.
# Needs root, apt and lintian. Usage: check-deb.sh BUILD_DIR
set -euo pipefail

build=$(realpath "$1")
source=$(realpath "$(dirname "$0")/../..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-deb: $*" >&2; exit 1; }

deb=$(find "$build" -maxdepth 1 -name 'bitloom_*_amd64.deb' | head -n 1)
[ -n "$deb" ] || fail "no package in $build; run cpack there first"
# apt reads a local package as its own unprivileged user.
chmod 755 "$work"
cp "$deb" "$work/"
deb=$work/$(basename "$deb")
chmod 644 "$deb"

echo "== documents"
# Debian Policy 12.3 wants documents compressed unless small, and dh_compress draws the line
# at 4 kB; the news and changelogs are compressed whatever their size. gzip -9n keeps no name
# and no time, so compressing the text again gives the same bytes.
mkdir "$work/contents"
dpkg-deb -x "$deb" "$work/contents"
for document in "$work"/contents/usr/share/doc/bitloom/* "$work"/contents/usr/share/doc/bitloom/*/*; do
    [ -f "$document" ] || continue
    name=${document#"$work"/contents}
    case "$name" in
        *.gz) gzip -dc "$document" | gzip -9n | cmp -s - "$document" ||
                  fail "$name is not compressed with gzip -9n" ;;
        */NEWS* | */changelog*) fail "$name is not compressed" ;;
        *) [ "$(stat -c %s "$document")" -le 4096 ] || fail "$name is over 4 kB and not compressed" ;;
    esac
done

echo "== the releases it installs on"
# The README names the first Debian and Ubuntu releases the package installs on and the glibc
# it needs: the package must depend on nothing but that glibc, and each release must have it.
# The glibc each release ships, for every release the README may name.
glibc_of() {
    case "$1" in
        "Debian 11") echo 2.31 ;; "Debian 12") echo 2.36 ;; "Debian 13") echo 2.41 ;;
        "Ubuntu 20.04") echo 2.31 ;; "Ubuntu 22.04") echo 2.35 ;; "Ubuntu 24.04") echo 2.39 ;;
        *) return 1 ;;
    esac
}
releases=$(grep -o 'Debian [0-9]* and later, Ubuntu [0-9.]* and later' "$source/README.md" | head -n 1)
needed=$(grep -o 'it needs glibc [0-9.]*' "$source/README.md" | head -n 1 | grep -o '[0-9.]*$' || true)
[ -n "$releases" ] && [ -n "$needed" ] || fail "the README does not name the releases and the glibc"
depends=$(dpkg-deb -f "$deb" Depends)
[ "$depends" = "libc6 (>= $needed)" ] ||
    fail "the package depends on \"$depends\", the README on glibc $needed alone"
for release in "${releases%% and later,*}" "$(sed 's/.*, \(Ubuntu [0-9.]*\) and later/\1/' <<<"$releases")"; do
    glibc=$(glibc_of "$release") || fail "no glibc known for $release, which the README names"
    [ "$(printf '%s\n' "$needed" "$glibc" | sort -V | head -n 1)" = "$needed" ] ||
        fail "$release has glibc $glibc, older than the $needed the package needs"
done

echo "== lintian"
lintian --pedantic --info --display-level '>=pedantic' --fail-on error,warning,info,pedantic "$deb" ||
    fail "lintian finds fault with the package"
# The overrides lintian is told belong to this package alone.
dpkg-deb -c "$deb" | grep -q ' \./usr/share/lintian/overrides/bitloom$' ||
    fail "the package lacks its lintian overrides"

echo "== install"
dpkg -s bitloom >/dev/null 2>&1 && fail "bitloom is installed already"
DEBIAN_FRONTEND=noninteractive apt-get install -y "$deb" >"$work/apt.txt" 2>&1 ||
    fail "apt-get install failed: $(cat "$work/apt.txt")"
dpkg -L bitloom >"$work/files.txt"
[ "$(command -v bitloom)" = /usr/bin/bitloom ] || fail "bitloom is not on the path"
man bitloom 2>/dev/null | grep -q "sprite.txt" || fail "man bitloom shows no page"
zcat /usr/share/doc/bitloom/NEWS.gz | cmp -s - "$source/NEWS.md" ||
    fail "/usr/share/doc/bitloom/NEWS.gz is not NEWS.md"

# As the README tells a user to try it: the installed sample, in a folder of its own.
mkdir "$work/run"
cp /usr/share/doc/bitloom/examples/sprite.bmp "$work/run/" || fail "the package holds no sample"
(cd "$work/run" && bitloom sprite.bmp >/dev/null) || fail "bitloom failed"
"$source/tests/support/listing-of-drawing.sh" "$source/examples/sprite.pbm" >"$work/expected.txt"
cmp -s "$work/run/sprite.txt" "$work/expected.txt" || fail "the installed bitloom wrote a wrong listing"

echo "== remove"
DEBIAN_FRONTEND=noninteractive apt-get remove -y bitloom >"$work/apt.txt" 2>&1 ||
    fail "apt-get remove failed: $(cat "$work/apt.txt")"
while read -r path; do
    if [ -f "$path" ] || [ -L "$path" ]; then
        fail "$path is left behind"
    fi
done <"$work/files.txt"
[ ! -e /usr/share/doc/bitloom ] || fail "/usr/share/doc/bitloom is left behind"
echo "check-deb: $(basename "$deb") is lintian-clean, installs, converts and removes cleanly"
