# shellcheck shell=bash
# Sourced by the DOS runners, and by dosboxx-run.js through print_settings: the one place that
# reads the runners' settings from the environment. The harness sets them per row, the same
# for every DOS runner (a setup's dos_variable; BITLOOM_DOS_IMAGE and BITLOOM_DOS_SECOND_DRIVE
# for where the row's folder goes), and CMake sets BITLOOM_FREEDOS_IMAGE. Each goes into
# `setting` under its name without BITLOOM_, or the default below when it is unset or empty.
# A runner leaves alone the settings that do not name it (in brackets: dosbox-run.sh, freedos-
# run.sh, dosboxx-run.js). A BITLOOM_DOS... or BITLOOM_FREEDOS... variable that is none of
# these stops the run with 125, so that a misspelt one fails its row rather than test nothing.

declare -gA setting=(
    # Where the folder goes:
    [DOS_IMAGE]=""             # 1: onto a FAT floppy image, checked with fsck.fat and copied
                               # back afterwards (DOSBox: 160 KiB, drive A:; DOSBox-X: 360 KiB)
                               # [dosbox, dosboxx; FreeDOS always uses a floppy]
    [DOS_FREE_CLUSTERS]=""     # N: onto an image as above, filled until N clusters are free
                               # [all]
    [DOS_DISK]=""              # KIB: the image is a floppy of 360, 720 or 1440 KiB; in
                               # DOSBox-X this alone puts the folder onto one [all]
    [DOS_FAT16_CLUSTER_KIB]="" # N: onto an image that is a FAT16 hard disk with clusters of N
                               # KiB, drive C: [dosbox]
    [DOS_FAT32]=""             # 1: the FAT32 partition of a hard disk, drive C: [freedos]
    [DOS_SUBDIRECTORY]=""      # NAME: on the image, the folder's files go into the directory
                               # NAME, the run's current one, whose last cluster empty files
                               # fill to one free entry (in DOSBox this alone puts the folder
                               # onto an image) [all]
    [DOS_READ_ONLY]=""         # NAME: the file NAME gets that attribute: on the image, with
    [DOS_HIDDEN]=""            # mattrib (in DOSBox this alone puts the folder onto one); in
    [DOS_SYSTEM]=""            # DOSBox-X, with its own ATTRIB [all]
    [DOS_WRITE_PROTECTED]=""   # 1: the data floppy is write-protected [freedos]
    [DOS_SECOND_DRIVE]=""      # LETTER: the folder is mounted a second time, as that drive
                               # [dosbox]
    [DOS_FREESIZE]=""          # MB: the folder is mounted with `-freesize MB` [dosbox]
    [DOS_HOST_DISK_KIB]=""     # N: the files go onto a tmpfs of N KiB (mounting it needs
                               # root), drive C:, and come back afterwards [dosbox]
    [DOS_HOST_FILLER_KIB]=0    # N: beside them on it, a file FILLER.BIN of N KiB [dosbox]
    # How the program runs:
    [DOS_VERSION]=""           # "MAJOR MINOR": the DOS version DOSBox reports [dosbox]
    [DOS_ESP_LEFT_SET]=""      # 1: a program that leaves ESP = 0x1234FFFE runs first
                               # [dosbox, freedos]
    [DOS_MEMORY_KIB]=""        # N: through memory-launcher.com, found beside the program,
                               # with about N KiB of memory free [freedos]
    [DOS_FREE_HANDLES]=""      # N: through handle-launcher.com, found beside the program,
                               # with only N (1 or more) unused entries in its handle table:
                               # it can hold N files open at once [dosbox, freedos]
    [DOS_FAILING_COMMIT]=""    # 1: through commit-launcher.com, found beside the program,
                               # under which every commit (AH=68h) fails [dosbox]
    [DOS_FIRST_RUN]=""         # ARGUMENTS: the program runs once before, in the same session,
                               # with those arguments, its standard output to NUL [all]
    [DOS_CONSOLE]=""           # REDIRECTION (">SPRITE.TXT", ">>OUT.TXT"): the program's
                               # standard output goes there, relative to the folder's drive
                               # and current directory, and no console comes back [all]
    [DOSBOX_SECONDS]=60        # the time limit [dosbox]
    [DOSBOX_CYCLES]=max        # DOSBox's speed ("fixed 3000" for a stable emulated time)
                               # [dosbox]
    [FREEDOS_IMAGE]=$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../../../shared/freedos/boot.img
                               # the FreeDOS boot floppy, never changed; by default the one
                               # beside the project, in ../shared [freedos]
    [FREEDOS_SECONDS]=60       # the time limit [freedos]
    [FREEDOS_VERSION]=""       # X.YY: the DOS version the kernel reports (VERSION= in a copy
                               # of the boot floppy's CONFIG.SYS) [freedos]
    [FREEDOS_PROTECT_DURING_LISTING]="" # 1: the data floppy is write-protected through QEMU's
                               # monitor once more than 1000 lines of a listing (".db" lines)
                               # have reached it; the run goes on to its end [freedos]
    [DOSBOXX_CPU]=386          # 8086, 286 or 386: the processor [dosboxx]
    [DOSBOXX_CORE]=core=normal # the [cpu] core line [dosboxx]
    [DOSBOXX_SECONDS]=60       # the time limit of one session [dosboxx]
    [DOSBOXX_LFN]=""           # 1: long file names, as DOS 7.1 has them [dosboxx]
    [DOSBOXX_DEBUG]=""         # 1: DOSBox-X's own messages go to standard error [dosboxx]
)

# Puts the variables of the environment into `setting`; stops at one that is no setting.
read_settings() {
    local variable name
    for variable in $(compgen -e BITLOOM_); do
        name=${variable#BITLOOM_}
        if [ -v "setting[$name]" ]; then
            [ -z "${!variable}" ] || setting[$name]=${!variable}
        elif [[ $name == DOS* || $name == FREEDOS* ]]; then
            echo "dos-settings: $variable is no setting of the DOS runners (tests/dos/dos-settings.sh)" >&2
            exit 125
        fi
    done
}

# Prints every setting as a NAME=VALUE line, for dosboxx-run.js.
print_settings() {
    local name
    for name in "${!setting[@]}"; do
        printf '%s=%s\n' "$name" "${setting[$name]}"
    done
}

read_settings
