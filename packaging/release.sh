#!/usr/bin/env bash
# Makes a release: every file of it, and nothing else, in the folder OUT.
#   bitloom-VERSION.tar.gz                the source archive of the commit
#   bitloom-VERSION-linux-x86_64.tar.gz   the Linux program, static, with its man page and
#   bitloom-VERSION-linux-i686.tar.gz     documents, for each processor
#   bitloom-VERSION-linux-aarch64.tar.gz
#   bitloom-VERSION-linux-armhf.tar.gz
#   bitloom-VERSION-linux-riscv64.tar.gz
#   bitloom_VERSION-1_amd64.deb           the same as a Debian package for each architecture,
#   bitloom_VERSION-1_arm64.deb           its program linked to Debian's C library
#   bitloom_VERSION-1_armhf.deb
#   bitloom-VERSION-windows-x86_64.zip    the Windows program and its text files
#   bitloom-VERSION-dos.zip               the FreeDOS package, the sources in it
#   bitloom-VERSION-web.zip               the web page, with its README and licence
#   SHA256SUMS                            one line for each of them
#
# Usage: packaging/release.sh OUT
#        packaging/release.sh --from bitloom-VERSION.tar.gz OUT
# The first makes the source archive from what is committed at HEAD of the checkout it runs
# in (uncommitted changes are not included), with git archive; the second takes a source
# archive made that way, and gives the same release. Either way every build is made from the
# unpacked source archive, so two runs, in any folders and under any umask, give the same
# files to the byte, run by any user: cpack records the owner of every entry as it finds it
# on disk, so a user other than root packs under fakeroot, and every entry is owned by root.
# Needs git (for the first), cmake, g++, Debian's cross compilers g++-aarch64-linux-gnu,
# g++-arm-linux-gnueabihf, g++-i686-linux-gnu and g++-riscv64-linux-gnu, the MinGW-w64
# compiler and its windres, Debian's emscripten (emcmake), gzip, python3, dpkg-dev
# (dpkg-shlibdeps, for the Debian packages' dependencies) and, for a user other than root,
# fakeroot.
#
# It prints nothing when it succeeds. When it fails, it prints the output of the step that
# failed and removes what it had put into OUT, and OUT itself when it made it.
set -euo pipefail
export LC_ALL=C

fail() { echo "release: $*" >&2; exit 1; }

source_archive=
if [ "${1:-}" = --from ]; then
    [ $# -eq 3 ] || fail "usage: release.sh --from bitloom-VERSION.tar.gz OUT"
    source_archive=$(realpath "$2")
    shift 2
fi
[ $# -eq 1 ] || fail "usage: release.sh [--from bitloom-VERSION.tar.gz] OUT"

# Each tool a release runs, with the Debian package that brings it, which a failure names.
missing=()
tools=(cmake:cmake g++:g++ aarch64-linux-gnu-g++:g++-aarch64-linux-gnu
    arm-linux-gnueabihf-g++:g++-arm-linux-gnueabihf i686-linux-gnu-g++:g++-i686-linux-gnu
    riscv64-linux-gnu-g++:g++-riscv64-linux-gnu x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64
    x86_64-w64-mingw32-windres:binutils-mingw-w64-x86-64 emcmake:emscripten gzip:gzip
    python3:python3 dpkg-shlibdeps:dpkg-dev groff:groff-base)
[ -n "$source_archive" ] || tools+=(git:git)
[ "$(id -u)" -eq 0 ] || tools+=(fakeroot:fakeroot)
for tool in "${tools[@]}"; do
    command -v "${tool%%:*}" >/dev/null || missing+=("${tool#*:}")
done
[ ${#missing[@]} -eq 0 ] ||
    fail "a release needs more of Debian's packages: apt-get install ${missing[*]}"

out=$1
made_out=
[ -e "$out" ] || made_out=yes
mkdir -p "$out"
out=$(realpath "$out")
[ -z "$(ls -A "$out")" ] || fail "$out is not empty"
work=$(mktemp -d)
log=$work/log
finish() {
    local status=$?
    if [ "$status" -ne 0 ]; then
        [ ! -s "$log" ] || cat "$log" >&2
        # OUT was empty, so all it holds is this release's.
        find "$out" -mindepth 1 -delete
        [ -z "$made_out" ] || rmdir "$out"
    fi
    rm -rf "$work"
    exit "$status"
}
trap finish EXIT
# Runs a step with its output kept for a failure to show.
quietly() { "$@" >>"$log" 2>&1; }

if [ -z "$source_archive" ]; then
    checkout=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
    quietly git clone -q "$checkout" "$work/clone"
    version=$(sed -n 's/^project(bitloom VERSION \([0-9.]*\).*/\1/p' "$work/clone/CMakeLists.txt")
    [ -n "$version" ] || fail "no version in CMakeLists.txt"
    # Fixed modes whatever the umask, the commit's time on every entry, and the commit's
    # time written into cmake/source-date-epoch (export-subst) for builds of the unpacked tree.
    source_archive=$work/bitloom-$version.tar.gz
    git -C "$work/clone" -c tar.umask=0022 archive --format=tar --prefix="bitloom-$version/" HEAD |
        gzip -9n >"$source_archive"
fi
name=$(basename "$source_archive")
[[ $name =~ ^bitloom-([0-9.]+)\.tar\.gz$ ]] || fail "$name is not a source archive's name"
version=${BASH_REMATCH[1]}

mkdir "$work/tree"
quietly tar -xzf "$source_archive" -C "$work/tree"
tree=$work/tree/bitloom-$version
[ -f "$tree/CMakeLists.txt" ] || fail "$name holds no bitloom-$version/"
cp "$source_archive" "$out/$name"

# Each Linux program static for its archive, and on the processors with a Debian package
# dynamic for that too.
archive_processors=(x86_64 i686 aarch64 armhf riscv64)
deb_processors=(x86_64 aarch64 armhf)
linux_builds=()
# Configures the Linux build in FOLDER for PROCESSOR, with its toolchain file (none for
# x86-64) and the options that follow. Usage: configure_linux FOLDER PROCESSOR [OPTION...]
configure_linux() {
    local folder=$1 processor=$2 toolchain=()
    shift 2
    [ "$processor" = x86_64 ] ||
        toolchain=(-DCMAKE_TOOLCHAIN_FILE="$tree/cmake/linux-$processor.cmake")
    quietly cmake -S "$tree" -B "$work/$folder" -DBITLOOM_TESTS=OFF "${toolchain[@]}" "$@"
    linux_builds+=("$folder")
}
for processor in "${archive_processors[@]}"; do
    configure_linux "build-linux-$processor" "$processor" -DBITLOOM_STATIC=ON
done
for processor in "${deb_processors[@]}"; do
    configure_linux "build-deb-$processor" "$processor"
done
quietly cmake -S "$tree" -B "$work/build-windows" -DBITLOOM_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$tree/cmake/mingw-w64-x86_64.cmake"
# The FreeDOS package carries the sources, as FreeDOS asks of open-source packages.
quietly python3 "$tree/packaging/sources-zip.py" "$source_archive" "$work/SOURCES.ZIP"
quietly cmake -S "$tree" -B "$work/build-dos" -DBITLOOM_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$tree/cmake/dos.cmake" -DBITLOOM_SOURCES_ZIP="$work/SOURCES.ZIP"
# emcc runs on Node.js, and finds the modules Debian installs for it only when told, with a
# Node.js that is not Debian's.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
quietly emcmake cmake -S "$tree" -B "$work/build-web" -DBITLOOM_TESTS=OFF
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(fakeroot)
for build in "${linux_builds[@]}" build-windows build-dos build-web; do
    quietly cmake --build "$work/$build" -j2
    (cd "$work/$build" && quietly "${as_root[@]}" cpack)
done
for processor in "${archive_processors[@]}"; do
    cp "$work/build-linux-$processor/bitloom-$version-linux-$processor.tar.gz" "$out/"
done
for architecture in amd64 arm64 armhf; do
    cp "$work"/build-deb-*/bitloom_"$version"-*_"$architecture".deb "$out/"
done
cp "$work/build-windows/bitloom-$version-windows-x86_64.zip" \
    "$work/build-dos/bitloom-$version-dos.zip" "$work/build-web/bitloom-$version-web.zip" "$out/"
(cd "$out" && sha256sum -- * >SHA256SUMS.new && mv SHA256SUMS.new SHA256SUMS)
chmod 644 "$out"/*
