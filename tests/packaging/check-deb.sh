#!/usr/bin/env bash
# Checks the Debian package of a Linux build the way a user meets it: lintian, pedantic and
# with its informational tags, finds nothing the package's overrides do not explain; every
# document over 4 kB, and the news and changelog, is compressed with gzip -9n; its
# Architecture is the one its program is made for, linked dynamically as Debian Policy wants;
# its Depends name the Debian package of each library the program needs, at a version no
# older than the newest symbol version it needs of it. For this machine's architecture,
# `apt-get install` puts bitloom on the path, its man page and the news in place, the
# installed program converts the installed sample, and `apt-get remove` leaves none of its
# files. A package for arm64 or armhf cannot be installed here: its program converts its
# sample under qemu-user, with the libraries of Debian's cross packages. The glibc it needs is
# the one the README names, which every release it names has.
# Needs root, apt and lintian, and qemu-user for another architecture. Usage: check-deb.sh
# BUILD_DIR
set -euo pipefail

build=$(realpath "$1")
source=$(realpath "$(dirname "$0")/../..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-deb: $*" >&2; exit 1; }

deb=$(find "$build" -maxdepth 1 -name 'bitloom_*.deb' | head -n 1)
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

echo "== architecture and dependencies"
architecture=$(dpkg-deb -f "$deb" Architecture)
[ "$(basename "$deb")" = "bitloom_$(dpkg-deb -f "$deb" Version)_$architecture.deb" ] ||
    fail "$(basename "$deb") is not named for its architecture $architecture"
# What file(1) says of a program for each architecture (a pattern), and what runs it here.
case "$architecture" in
    amd64) machine='ELF 64-bit LSB *, x86-64, *, interpreter /lib64/ld-linux-x86-64.so.2,*' ;;
    arm64) machine='ELF 64-bit LSB *, ARM aarch64, *, interpreter /lib/ld-linux-aarch64.so.1,*'
           qemu=qemu-aarch64 cross_root=/usr/aarch64-linux-gnu ;;
    armhf) machine='ELF 32-bit LSB *, ARM, EABI5 *, interpreter /lib/ld-linux-armhf.so.3,*'
           qemu=qemu-arm cross_root=/usr/arm-linux-gnueabihf ;;
    *) fail "no check for the architecture $architecture" ;;
esac
program=$work/contents/usr/bin/bitloom
description=$(file -b "$program")
# shellcheck disable=SC2053 # a pattern
[[ $description == $machine ]] || fail "its program is not one for $architecture: $description"
[[ $description == *", dynamically linked,"* ]] || fail "its program is not linked dynamically"
# The Depends, one "package version" a line, with no architecture named (a Debian build's
# dependencies are on packages of its own architecture).
depends=$(dpkg-deb -f "$deb" Depends)
! grep -q : <<<"$depends" || fail "its Depends name an architecture: $depends"
sed 's/, /\n/g' <<<"$depends" | sed 's/^\([^ ]*\) (>= \([^)]*\))$/\1 \2/' | LC_ALL=C sort \
    >"$work/depends.txt"
! grep -v '^[a-z0-9.+-]* [0-9][0-9A-Za-z.+~:-]*$' "$work/depends.txt" >&2 ||
    fail "its Depends are not each a package at a version or newer: $depends"
# Each library the program needs, the Debian package that holds it and the newest version of
# its symbols the program needs (GLIBC_2.34 gives 2.34): the package must be in the Depends at
# that version or newer, and no other package. The README says the packages install on Debian
# 12 and Ubuntu 22.04 or later: no version asked for may be newer than the older of the two
# releases has (Ubuntu 22.04: libc6 2.35, libgcc-s1 and libstdc++6 12).
readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' >"$work/needed.txt"
[ -s "$work/needed.txt" ] || fail "its program needs no library"
: >"$work/packages.txt"
while read -r library; do
    case "$library" in
        libc.so.6 | libm.so.6 | ld-linux*) package=libc6 oldest=2.35 ;;
        libgcc_s.so.1) package=libgcc-s1 oldest=12 ;;
        libstdc++.so.6) package=libstdc++6 oldest=12 ;;
        *) fail "its program needs $library, of no package this check knows" ;;
    esac
    echo "$package" >>"$work/packages.txt"
    needs=$(readelf -V "$program" | awk -v library="$library" '
        / File: / { for (i = 1; i < NF; i++) if ($i == "File:") here = $(i + 1) == library; next }
        here && / Name: / { for (i = 1; i < NF; i++) if ($i == "Name:") version = $(i + 1)
                            if (sub(/^[A-Z]+_/, "", version) && version ~ /^[0-9.]+$/) print version }' |
        sort -V | tail -n 1)
    given=$(awk -v package="$package" '$1 == package { print $2 }' "$work/depends.txt")
    [ -n "$given" ] || fail "its Depends lack $package, which holds $library: $depends"
    [ -z "$needs" ] || dpkg --compare-versions "$given" ge "$needs" ||
        fail "its Depends ask for $package $given, but its program needs $needs of $library"
    dpkg --compare-versions "$given" le "$oldest" ||
        fail "its Depends ask for $package $given, newer than Ubuntu 22.04's $oldest"
done <"$work/needed.txt"
[ "$(awk '{ print $1 }' "$work/depends.txt")" = "$(LC_ALL=C sort -u "$work/packages.txt")" ] ||
    fail "its Depends name other packages than its program needs: $depends"

echo "== the releases it installs on"
# The README names the first Debian and Ubuntu releases the package installs on and the glibc
# it needs: the package's libc6 must be that glibc, and each release must have it.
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
libc=$(awk '$1 == "libc6" { print $2 }' "$work/depends.txt")
[ "$libc" = "$needed" ] || fail "the package depends on libc6 $libc, the README on glibc $needed"
# The README's troubleshooting quotes the Depends line an older release refuses.
grep -qF "\`Depends: libc6 (>= $libc)\`" "$source/README.md" ||
    fail "the README's troubleshooting does not quote the package's Depends, libc6 (>= $libc)"
for release in "${releases%% and later,*}" "$(sed 's/.*, \(Ubuntu [0-9.]*\) and later/\1/' <<<"$releases")"; do
    glibc=$(glibc_of "$release") || fail "no glibc known for $release, which the README names"
    [ "$(printf '%s\n' "$needed" "$glibc" | sort -V | head -n 1)" = "$needed" ] ||
        fail "$release has glibc $glibc, older than the $needed the package needs"
done

echo "== lintian"
lintian --pedantic --info --display-level '>=pedantic' --fail-on error,warning,info,pedantic "$deb" ||
    fail "lintian finds fault with the package"
# The overrides lintian is told belong to this package alone.
# (grep reads the whole listing: one that stops at the match would end dpkg-deb with SIGPIPE,
# which pipefail takes as a failure.)
dpkg-deb -c "$deb" | grep ' \./usr/share/lintian/overrides/bitloom$' >/dev/null ||
    fail "the package lacks its lintian overrides"

"$source/tests/support/listing-of-drawing.sh" "$source/examples/sprite.pbm" >"$work/expected.txt"
if [ "$architecture" != "$(dpkg --print-architecture)" ]; then
    echo "== the program under $qemu"
    command -v "$qemu" >/dev/null || fail "needs $qemu (qemu-user)"
    [ -e "$cross_root/lib/libc.so.6" ] || fail "needs the cross libraries in $cross_root"
    mkdir "$work/run"
    cp "$work/contents/usr/share/doc/bitloom/examples/sprite.bmp" "$work/run/" ||
        fail "the package holds no sample"
    (cd "$work/run" && "$qemu" -L "$cross_root" "$program" sprite.bmp >/dev/null) ||
        fail "its bitloom failed under $qemu"
    cmp -s "$work/run/sprite.txt" "$work/expected.txt" || fail "its bitloom wrote a wrong listing"
    echo "check-deb: $(basename "$deb") is lintian-clean, for $architecture, and converts"
    exit 0
fi

echo "== install"
dpkg -s bitloom >/dev/null 2>&1 && fail "bitloom is installed already"
DEBIAN_FRONTEND=noninteractive apt-get install -y "$deb" >"$work/apt.txt" 2>&1 ||
    fail "apt-get install failed: $(cat "$work/apt.txt")"
dpkg -L bitloom >"$work/files.txt"
[ "$(command -v bitloom)" = /usr/bin/bitloom ] || fail "bitloom is not on the path"
man bitloom 2>/dev/null | grep "sprite.txt" >/dev/null || fail "man bitloom shows no page"
zcat /usr/share/doc/bitloom/NEWS.gz | cmp -s - "$source/NEWS.md" ||
    fail "/usr/share/doc/bitloom/NEWS.gz is not NEWS.md"

# As the README tells a user to try it: the installed sample, in a folder of its own.
mkdir "$work/run"
cp /usr/share/doc/bitloom/examples/sprite.bmp "$work/run/" || fail "the package holds no sample"
(cd "$work/run" && bitloom sprite.bmp >/dev/null) || fail "bitloom failed"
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
