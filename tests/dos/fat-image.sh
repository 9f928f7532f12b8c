# shellcheck shell=bash
# Sourced by the DOS runners after dos-settings.sh: the FAT-image steps and batch lines they
# share, which follow the runner's `setting`.

# This folder, tests/dos, where the files the runners share lie.
dos_tests=$(dirname "$(realpath "${BASH_SOURCE[0]}")")

# The sectors before a hard disk's FAT partition: 63, one track, where DOSBox looks for the
# partition on an image without a partition table.
hidden_sectors=63

# Makes IMAGE, an empty FAT floppy image: of the size the setting DOS_DISK names in KiB (360,
# 720 or 1440, each with the clusters mkfs.fat gives that floppy: 1024, 1024 and 512 bytes),
# or else of KIB KiB, made with mkfs.fat's OPTIONS. With DOS_FAT16_CLUSTER_KIB=N it is instead
# the FAT16 partition of a hard disk, behind hidden_sectors, with clusters of N KiB and 4200
# of them, a few more than the fewest FAT16 has (4085); with DOS_FAT32=1 the FAT32 partition
# of one, with clusters of 512 bytes and 70000 of them, a few more than the
# fewest FAT32 has (65525). Arguments: IMAGE KIB [OPTIONS...].
make_image() {
    local image=$1 kib=$2
    shift 2
    if [ -n "${setting[DOS_FAT32]}" ]; then
        mkfs.fat -C -F 32 -s 1 -h "$hidden_sectors" "$image" 36000 >/dev/null
    elif [ -n "${setting[DOS_FAT16_CLUSTER_KIB]}" ]; then
        local cluster=${setting[DOS_FAT16_CLUSTER_KIB]}
        mkfs.fat -C -F 16 -s "$((cluster * 2))" -h "$hidden_sectors" "$image" \
            "$((4200 * cluster + 256))" >/dev/null
    elif [ -n "${setting[DOS_DISK]}" ]; then
        mkfs.fat -C "$image" "${setting[DOS_DISK]}" >/dev/null
    else
        mkfs.fat -C "$@" "$image" "$kib" >/dev/null
    fi
}

# Fills the FAT image IMAGE with a file FILLER.BIN until COUNT clusters are free; SCRATCH is a
# folder for the filler on its way in.
fill_image() {
    local image=$1 count=$2 scratch=$3 cluster free filler
    cluster=$(minfo -i "$image" :: |
        awk '/^sector size:/ { s = $3 } /^cluster size:/ { c = $3 } END { print c * s }')
    free=$(mdir -i "$image" :: | awk '/bytes free/ { gsub(/[^0-9]/, ""); print }')
    filler=$((free - count * cluster))
    if [ "$filler" -gt 0 ]; then
        head -c "$filler" /dev/zero >"$scratch/FILLER.BIN"
        mcopy -i "$image" "$scratch/FILLER.BIN" ::FILLER.BIN
        rm "$scratch/FILLER.BIN"
    fi
}

# The directory of a FAT image that the folder's files go into, as mtools names it: the root,
# or with DOS_SUBDIRECTORY the directory of that name in it.
folder_on_image() {
    if [ -n "${setting[DOS_SUBDIRECTORY]}" ]; then
        echo "::${setting[DOS_SUBDIRECTORY]}/"
    else
        echo "::"
    fi
}

# With DOS_SUBDIRECTORY, makes that directory on the FAT image IMAGE, for the folder's files.
make_subdirectory() {
    if [ -n "${setting[DOS_SUBDIRECTORY]}" ]; then
        mmd -i "$1" "::${setting[DOS_SUBDIRECTORY]}"
    fi
}

# With DOS_SUBDIRECTORY, fills the entries of that directory's last cluster on the FAT image
# IMAGE with empty files, ENTRY001.TXT on, until one entry is left free: a file created there
# takes that one, and the next needs a cluster more for the directory. Every entry there has a
# short name only, "." and ".." among them. SCRATCH is a folder for the empty file on its way.
fill_subdirectory() {
    local image=$1 scratch=$2 directory entries used number
    [ -n "${setting[DOS_SUBDIRECTORY]}" ] || return 0
    directory=${setting[DOS_SUBDIRECTORY]}
    entries=$(minfo -i "$image" :: |
        awk '/^sector size:/ { s = $3 } /^cluster size:/ { c = $3 } END { print c * s / 32 }')
    used=$(($(mdir -i "$image" -a -b "::$directory" | wc -l) + 2))
    : >"$scratch/ENTRY.TXT"
    for ((number = 1; (used + 1) % entries != 0; number++, used++)); do
        mcopy -i "$image" "$scratch/ENTRY.TXT" "$(printf '::%s/ENTRY%03d.TXT' "$directory" "$number")"
    done
    rm "$scratch/ENTRY.TXT"
}

# Makes IMAGE with make_image and copies the files of FOLDER onto it, into DOS_SUBDIRECTORY if
# that is set, then fills that and the image until DOS_FREE_CLUSTERS clusters are free, if
# that is set. Arguments: IMAGE KIB FOLDER SCRATCH.
image_of_folder() {
    local image=$1 kib=$2 folder=$3 scratch=$4
    make_image "$image" "$kib"
    make_subdirectory "$image"
    if [ -n "$(ls -A "$folder")" ]; then
        mcopy -s -m -i "$image" "$folder"/* "$(folder_on_image)"
    fi
    fill_subdirectory "$image" "$scratch"
    if [ -n "${setting[DOS_FREE_CLUSTERS]}" ]; then
        fill_image "$image" "${setting[DOS_FREE_CLUSTERS]}" "$scratch"
    fi
}

# Gives files on the FAT image IMAGE the attributes the settings ask for: the file
# DOS_READ_ONLY read-only, DOS_HIDDEN hidden, DOS_SYSTEM system.
set_attributes() {
    local image=$1
    if [ -n "${setting[DOS_READ_ONLY]}" ]; then
        mattrib -i "$image" +r "::${setting[DOS_READ_ONLY]}"
    fi
    if [ -n "${setting[DOS_HIDDEN]}" ]; then
        mattrib -i "$image" +h "::${setting[DOS_HIDDEN]}"
    fi
    if [ -n "${setting[DOS_SYSTEM]}" ]; then
        mattrib -i "$image" +s "::${setting[DOS_SYSTEM]}"
    fi
}

# Prints what fsck.fat finds wrong with IMAGE, each finding after the path it is about;
# nothing when the image is sound. Arguments: IMAGE DOSBOX_LOSSES. With DOSBOX_LOSSES 1 the
# space that DOSBox 0.74's own FAT driver loses is set aside, and with 0 it is damage like
# any other: a create over a file that had clusters leaves them allocated ("Reclaimed ...
# unused clusters", or a size that disagrees with the cluster chain), and so does a write
# that runs out of room ("File size is ...", "Truncating file ..."). Anything else, such as a
# duplicate directory entry, is damage.
image_damage() {
    local image=$1 dosbox_losses=$2
    { fsck.fat -n "$image" 2>&1 || true; } | awk -v losses="$dosbox_losses" '
        /^fsck\.fat / || /^Leaving filesystem unchanged/ || /: [0-9]+ files, / || /^$/ { next }
        /^\// { path = $0; next }
        losses && (/File size is .* cluster chain length is/ || /Truncating file to/ ||
                   /^Reclaimed [0-9]+ unused clusters?/) { next }
        { if (path != "") { print path; path = "" } print }'
}

# Prints the 4 bytes of NUMBER, little-endian, as printf escapes.
le32() {
    printf '\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255))
}

# Writes DISK, a hard disk of 16 heads and 63 sectors a track holding the FAT partition
# PARTITION behind hidden_sectors, in whole cylinders, with a partition table that gives it as
# FAT16 (type 06h) or, with DOS_FAT32, as FAT32 (0Ch, reached by LBA); prints its
# cylinders.
make_hard_disk() {
    local partition=$1 disk=$2 cylinder=$((16 * 63 * 512)) sectors size type='\x06'
    sectors=$(($(stat -c %s "$partition") / 512))
    size=$(((hidden_sectors + sectors) * 512))
    [ -n "${setting[DOS_FAT32]}" ] && type='\x0c'
    truncate -s "$((hidden_sectors * 512))" "$disk"
    # shellcheck disable=SC2059 # the format is made of escapes only
    printf "\\x00\\xfe\\xff\\xff$type\\xfe\\xff\\xff$(le32 "$hidden_sectors")$(le32 "$sectors")" |
        dd of="$disk" bs=1 seek=446 conv=notrunc status=none
    printf '\x55\xaa' | dd of="$disk" bs=1 seek=510 conv=notrunc status=none
    cat "$partition" >>"$disk"
    truncate -s "$(((size + cylinder - 1) / cylinder * cylinder))" "$disk"
    echo "$(((size + cylinder - 1) / cylinder))"
}

# Writes PARTITION again from the FAT partition of the hard disk DISK.
partition_of_hard_disk() {
    local disk=$1 partition=$2
    dd if="$disk" of="$partition" bs=512 skip="$hidden_sectors" \
        count="$(($(stat -c %s "$partition") / 512))" conv=notrunc status=none
}

# Empties FOLDER and copies the files of IMAGE into it, all but the filler and
# fill_subdirectory's empty files: those of the root, or with DOS_SUBDIRECTORY those of that
# directory.
copy_back() {
    local image=$1 folder=$2 files
    files=$(folder_on_image)
    find "$folder" -mindepth 1 -maxdepth 1 -exec rm -rf {} +
    mdel -i "$image" ::FILLER.BIN 2>/dev/null || true
    if [ -n "${setting[DOS_SUBDIRECTORY]}" ]; then
        mdel -i "$image" "${files}ENTRY???.TXT" 2>/dev/null || true
    fi
    mattrib -i "$image" -r "$files*" 2>/dev/null || true
    mcopy -s -i "$image" -n "$files*" "$folder/" 2>/dev/null || true
}

# The batch line that makes DOS_SUBDIRECTORY the current directory, if that is set, with CR LF.
subdirectory_line() {
    if [ -n "${setting[DOS_SUBDIRECTORY]}" ]; then
        printf 'CD \\%s\r\n' "${setting[DOS_SUBDIRECTORY]}"
    fi
}

# Prints the batch lines that record the exit code of the command before them in the file
# STATUS: 0, 1, or 2 for anything higher, as ERRORLEVEL tells it. The lines are those of
# status-lines.txt, which dosboxx-run.js writes too, with CR LF line ends.
status_lines() {
    local status=$1 line
    while IFS= read -r line; do
        printf '%s\r\n' "${line//@STATUS@/"$status"}"
    done <"$dos_tests/status-lines.txt"
}

# Prints the batch lines that run LAUNCH, the program or what launches it: once with the
# arguments of DOS_FIRST_RUN, if that is set, its standard output to NUL; then with ARGUMENTS
# and REDIRECTION after them, which DOS passes in the command tail as they stand, followed by
# the status lines for the file STATUS. Arguments: LAUNCH ARGUMENTS REDIRECTION STATUS.
run_lines() {
    local launch=$1 arguments=$2 redirection=$3 status=$4
    if [ -n "${setting[DOS_FIRST_RUN]}" ]; then
        printf '%s %s > NUL\r\n' "$launch" "${setting[DOS_FIRST_RUN]}"
    fi
    printf '%s %s %s\r\n' "$launch" "$arguments" "$redirection"
    status_lines "$status"
}

# Writes a DOS program that leaves ESP = 0x1234FFFE and ends:
# mov esp, 0x1234FFFE; mov ax, 4C00h; int 21h
write_esp_setter() {
    printf '\x66\xbc\xfe\xff\x34\x12\xb8\x00\x4c\xcd\x21' >"$1"
}

# Writes a DOS program that saves the text screen, the 80 x 25 characters and attributes of
# video memory at B800:0000, as D:\SCREEN.BIN and ends:
# mov ax, 3C00h; xor cx, cx; mov dx, name; int 21h; jc done; mov bx, ax; push ds
# mov ax, 0B800h; mov ds, ax; xor dx, dx; mov cx, 4000; mov ah, 40h; int 21h; pop ds
# mov ah, 3Eh; int 21h; done: mov ax, 4C00h; int 21h; name: db "D:\SCREEN.BIN", 0
write_screen_reader() {
    printf '\xb8\x00\x3c\x31\xc9\xba\x27\x01\xcd\x21\x72\x16\x89\xc3\x1e\xb8\x00\xb8\x8e\xd8' >"$1"
    printf '\x31\xd2\xb9\xa0\x0f\xb4\x40\xcd\x21\x1f\xb4\x3e\xcd\x21\xb8\x00\x4c\xcd\x21' >>"$1"
    printf 'D:\\SCREEN.BIN\x00' >>"$1"
}

# Prints the text of a screen that write_screen_reader's program saved: its characters
# without their attributes, each row with its trailing blanks cut and CR LF after it, the
# blank rows at the bottom left out.
screen_text() {
    od -An -v -tu1 -w160 "$1" | LC_ALL=C awk '{
        line = ""
        for (i = 1; i <= NF; i += 2) line = line sprintf("%c", $i)
        sub(/ +$/, "", line); rows[NR] = line; if (line != "") last = NR }
        END { for (r = 1; r <= last; r++) printf "%s\r\n", rows[r] }'
}
