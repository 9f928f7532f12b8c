#!/usr/bin/env bash
# Runs the README's lines that install a Linux archive under /usr/local and remove it again (the
# blocks after `<!-- recipe: tar-install -->` and `<!-- recipe: tar-remove -->`), as printed but
# for /usr/local, sudo and the archive's name, on two prefixes: an empty one, and one laid out
# as Debian makes /usr/local, its folders 2775 root:staff (the staff group may write there)
# and each holding a file of something else; the second time with the archive's entries owned
# by another user, as in an archive that user made with cpack. The install must give the
# archive's files, owned by the user who installs, and change nothing that was there: no
# folder's owner, group or mode, no other file. The removal must take away every file it
# installed and the documents folder, and leave the rest as it was. Needs root, for folders
# owned by root:staff. Usage: tar-recipe.sh ARCHIVE
set -euo pipefail

archive=$(realpath "$1")
source=$(realpath "$(dirname "$0")/../..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "tar-recipe: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || fail "needs root, for folders owned by root:staff"
getent group staff >/dev/null || fail "there is no group staff"

# The README's block of KIND, for PREFIX and ARCHIVE.
recipe() {
    "$source/tests/support/recipe-blocks.sh" "$source/README.md" "$1" | sed '/^@@ /d' |
        sed -e "s|/usr/local|$2|g" -e 's/sudo //g' \
            -e "s|bitloom-[0-9.]*-linux-x86_64\.tar\.gz|$3|g"
}
[ -n "$(recipe tar-install /usr/local "$archive")" ] &&
    [ -n "$(recipe tar-remove /usr/local "$archive")" ] ||
    fail "the README has no tar-install or tar-remove recipe"

# Every entry under a prefix, with its type, mode, owner, group and, for a file, its bytes'
# sum: all that the recipes may not change of what was there.
entries_under() {
    (cd "$1" && find . -printf '%p %y %m %u:%g\n' | while read -r path rest; do
        if [ -f "$path" ]; then
            echo "$path $rest $(sha256sum <"$path" | cut -c1-16)"
        else
            echo "$path $rest"
        fi
    done | LC_ALL=C sort)
}

# The files the archive installs, relative to the prefix.
tar -tzf "$archive" | sed -n 's|^[^/]*/\(.*[^/]\)$|./\1|p' | LC_ALL=C sort >"$work/installs.txt"
[ -s "$work/installs.txt" ] || fail "$archive holds no files"

# Installs ARCHIVE and removes it with the README's lines under PREFIX, checking what each
# leaves.
install_and_remove() {
    local given=$1 prefix=$2 before="$work/before.txt" after="$work/after.txt"
    entries_under "$prefix" >"$before"
    (cd "$work" && bash -euo pipefail -c "$(recipe tar-install "$prefix" "$given")") ||
        fail "the README's tar-install failed in $prefix"
    entries_under "$prefix" >"$after"
    # What was there is there as it was; what is new is the archive's files and their folders,
    # owned by the user who installs.
    local changed
    changed=$(LC_ALL=C comm -23 "$before" "$after")
    [ -z "$changed" ] || fail "the README's tar-install changed, in $prefix:"$'\n'"$changed"
    changed=$(LC_ALL=C comm -13 "$before" "$after" | awk '$4 !~ /^root:/')
    [ -z "$changed" ] || fail "the README's tar-install added, owned by another user:"$'\n'"$changed"
    (cd "$prefix" && find . -type f | LC_ALL=C sort) | LC_ALL=C comm -13 \
        <(awk '$2 == "f" { print $1 }' "$before") - >"$work/new-files.txt"
    cmp -s "$work/new-files.txt" "$work/installs.txt" ||
        fail "the README's tar-install added, in $prefix: $(cat "$work/new-files.txt")"
    (cd "$work" && bash -euo pipefail -c "$(recipe tar-remove "$prefix" "$given")") ||
        fail "the README's tar-remove failed in $prefix"
    entries_under "$prefix" >"$after"
    # Every file and folder it added is gone, but for the folders an empty prefix did not have
    # before, which stay empty.
    diff <(grep -v -e ' d ' "$before") <(grep -v -e ' d ' "$after") >&2 ||
        fail "the README's tar-remove left the files of $prefix otherwise than before"
    LC_ALL=C comm -23 "$before" "$after" | grep . >&2 &&
        fail "the README's tar-remove changed a folder of $prefix"
    [ ! -e "$prefix/share/doc/bitloom" ] || fail "the README's tar-remove leaves share/doc/bitloom"
}

echo "== an empty prefix"
mkdir "$work/empty"
install_and_remove "$archive" "$work/empty"

echo "== a prefix whose folders are 2775 root:staff, holding other files, and an archive of another user's"
prefix=$work/local
for folder in "" bin share share/man share/man/man1 share/doc share/doc/other; do
    mkdir -p "$prefix/$folder"
    chown root:staff "$prefix/$folder"
    chmod 2775 "$prefix/$folder"
done
printf '#!/bin/sh\n' >"$prefix/bin/other"
chmod 755 "$prefix/bin/other"
echo other >"$prefix/share/other.txt"
gzip -9n <<<'.TH OTHER 1' >"$prefix/share/man/man1/other.1.gz"
echo other >"$prefix/share/doc/other/README"
chmod 664 "$prefix/share/other.txt" "$prefix/share/man/man1/other.1.gz" "$prefix/share/doc/other/README"
chown -R root:staff "$prefix"
# The same entries, owned by a user of no name.
mkdir "$work/repack"
tar -xzf "$archive" -C "$work/repack"
tar -C "$work/repack" --owner=4242 --group=4242 --sort=name -czf "$work/user-made.tar.gz" \
    "$(tar -tzf "$archive" | head -n 1)"
install_and_remove "$work/user-made.tar.gz" "$prefix"
echo "tar-recipe: the README's lines install $(basename "$archive") and remove it, and leave the rest"
