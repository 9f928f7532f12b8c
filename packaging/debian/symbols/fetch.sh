#!/usr/bin/env bash
# Writes packaging/debian/symbols/ARCH.symbols for each ARCH named (default: arm64 armhf):
# the symbols files of Debian's libc6 and libgcc-s1 for that architecture, as those packages
# carry them, one after the other, and names the packages they came from in
# packaging/debian/symbols/packages. dpkg-shlibdeps reads them when cpack makes a cross-built
# Debian package, so that its Depends are what a build on that architecture would give
# (cmake/debian-depends.cmake):
# Debian's cross libraries (libc6-arm64-cross and the like) carry only shlibs files, which
# name the foreign packages (libc6:arm64) and the newest version (2.36) whatever is used.
#
# Downloads the packages of the Debian release this machine runs, with apt-get, through a
# package list of its own, so the machine's apt and dpkg are left as they are. Needs apt and
# dpkg-deb. Usage: packaging/debian/symbols/fetch.sh [ARCH...]
set -euo pipefail
export LC_ALL=C

here=$(realpath "$(dirname "$0")")
architectures=("$@")
[ ${#architectures[@]} -gt 0 ] || architectures=(arm64 armhf)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/parts" "$work/debs"
# apt downloads as a user of its own, into folders of this run's own.
chmod 755 "$work"
chmod 777 "$work/debs"
# The machine's Debian sources, alone: other repositories hold no libc6.
cp /etc/apt/sources.list.d/debian.sources "$work/parts/" 2>/dev/null ||
    grep '^deb .*debian' /etc/apt/sources.list >"$work/parts/debian.list"
apt_options=(-o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache"
    -o "Dir::Etc::SourceParts=$work/parts" -o Dir::Etc::SourceList=/dev/null
    -o Dir::State::status=/dev/null)
for architecture in "${architectures[@]}"; do
    apt_options+=(-o "APT::Architectures::=$architecture")
done
apt-get "${apt_options[@]}" -qq update
: >"$here/packages"
for architecture in "${architectures[@]}"; do
    (cd "$work/debs" && apt-get "${apt_options[@]}" -qq download \
        "libc6:$architecture" "libgcc-s1:$architecture")
    : >"$here/$architecture.symbols"
    for package in libc6 libgcc-s1; do
        deb=$(find "$work/debs" -name "${package}_*_$architecture.deb")
        [ -n "$deb" ] || { echo "fetch: no $package for $architecture" >&2; exit 1; }
        dpkg-deb --info "$deb" symbols >>"$here/$architecture.symbols"
        echo "$architecture: $(basename "$deb")" >>"$here/packages"
    done
done
