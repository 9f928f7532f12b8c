#!/usr/bin/env bash
# Checks what a build installs and packs: `cmake --install` into a scratch prefix, then the
# CPack archive, each holding the program, the man page, the README, the news, the license
# and the sample, the packed program converting the packed sample, and the news being the
# source's NEWS.md; every package's documents give the address of the program's banner for
# reports. Usage: check-package.sh BUILD_DIR [wine|dos]
# Without a second argument the build is a static Linux one (-DBITLOOM_STATIC=ON): its
# bitloom-VERSION-linux-PROCESSOR.tar.gz has one top folder named like it, with an entry of its
# own, its program is statically linked and made for PROCESSOR, and it installs and removes
# with the README's lines (tar-recipe.sh). Its program runs under qemu-user, on the oldest
# processor of its kind that the README names. Its README names no file of the sources that
# the package does not hold, and its man page says where to report a problem and the tools it
# names are the README's.
# On Windows and DOS the manual is the man page rendered for the platform: it holds each part of
# the reference, and none of what the platform does not have.
# With "wine" the build is a Windows one: a .zip of bitloom.exe, with its version resource
# and importing only what the README says, README.txt, NEWS.txt, LICENSE.txt and sprite.bmp,
# the text files plain ASCII with CR LF line ends, whose program runs under wine; README.txt
# is a manual for Windows users, with nothing about building or other systems.
# With "dos" it is a DOS one: a FreeDOS package, APPINFO\BITLOOM.LSM, BIN\BITLOOM.COM and
# DOC\BITLOOM\ with README.TXT, NEWS.TXT, LICENSE.TXT (plain ASCII, CR LF, at most 80
# columns) and SPRITE.BMP, whose program runs in DOSBox; the LSM entry must hold every field
# FreeDOS reads, and the manual must be rendered for DOS and tell how to install before it
# tells how to try the sample.
# On Windows and DOS the news is plain text, and each manual lists the files its package
# holds, its platform's batch files among them, which are the sources' examples/KIND/.
set -euo pipefail

build=$(realpath "$1")
runner=${2:-}
source=$(realpath "$(dirname "$0")/../..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
version=$(sed -n 's/^project(bitloom VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
# The release's date, as NEWS.md's heading for this version gives it: every document that
# dates the release gives this one.
release_date=$(sed -n "s/^## $version (\([0-9-]*\))$/\1/p" "$source/NEWS.md")
[ -n "$release_date" ] || { echo "check-package: NEWS.md dates no $version" >&2; exit 1; }

exe=bin/bitloom
sample=share/doc/bitloom/examples/sprite.bmp
news=share/doc/bitloom/NEWS.gz
expected_files="$exe
share/doc/bitloom/NEWS.gz
share/doc/bitloom/README.md.gz
share/doc/bitloom/copyright
share/doc/bitloom/examples/Makefile
$sample
share/man/man1/bitloom.1.gz"
man_page=share/man/man1/bitloom.1.gz
if [ "$runner" = wine ]; then
    exe=bitloom.exe
    sample=sprite.bmp
    news=NEWS.txt
    manual=README.txt
    expected_files="CONVERT1.BAT
LICENSE.txt
MAKEALL.BAT
NEWS.txt
README.txt
bitloom.exe
sprite.bmp"
    text_files="LICENSE.txt NEWS.txt README.txt MAKEALL.BAT CONVERT1.BAT"
    # The first line of the manual's list of what the zip holds, and the one after it.
    holds_from='^WHAT THE ZIP HOLDS' holds_to='^ *Nothing is installed'
    batch_kind=windows batch_folder=
fi
run_with=$runner
if [ -z "$runner" ]; then
    # What the build packs for: CPACK_SYSTEM_NAME, linux-PROCESSOR.
    processor=$(sed -n 's/^set(CPACK_SYSTEM_NAME "linux-\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
    # What file(1) says of a program for each processor (a pattern), with the oldest Linux
    # kernel glibc supports there, and the oldest processor of the kind that the README says it
    # runs on, as qemu-user emulates it: any x86-64 (qemu64, the first x86-64 instruction set),
    # ARMv8-A as in a Raspberry Pi 3 (Cortex-A53), ARMv7-A as in a Raspberry Pi 2 (Cortex-A7),
    # RV64GC as in a SiFive U54, and for i686 a Pentium II, qemu's oldest with the Pentium
    # Pro's instructions, which has MMX besides: the program must use none (no_mmx).
    case "$processor" in
        x86_64) machine='ELF 64-bit LSB *, x86-64, *' kernel=3.2.0 run_with='qemu-x86_64 -cpu qemu64' ;;
        aarch64) machine='ELF 64-bit LSB *, ARM aarch64, *' kernel=3.7.0
                 run_with='qemu-aarch64 -cpu cortex-a53' ;;
        armhf) machine='ELF 32-bit LSB *, ARM, EABI5 *' kernel=3.2.0 run_with='qemu-arm -cpu cortex-a7' ;;
        i686) machine='ELF 32-bit LSB *, Intel 80386, *' kernel=3.2.0
              run_with='qemu-i386 -cpu pentium2' ;;
        riscv64) machine='ELF 64-bit LSB *, UCB RISC-V, *' kernel=4.15.0
                 run_with='qemu-riscv64 -cpu sifive-u54' ;;
        s390x) machine='ELF 64-bit MSB *, IBM S/390, *' kernel=3.2.0 run_with=qemu-s390x ;;
        *) echo "check-package: $build is not a static Linux build" >&2; exit 1 ;;
    esac
    command -v "${run_with%% *}" >/dev/null || { echo "check-package: needs ${run_with%% *}" >&2; exit 1; }
fi
if [ "$runner" = dos ]; then
    exe=BIN/BITLOOM.COM
    sample=DOC/BITLOOM/SPRITE.BMP
    news=DOC/BITLOOM/NEWS.TXT
    manual=DOC/BITLOOM/README.TXT
    expected_files="APPINFO/BITLOOM.LSM
BIN/BITLOOM.COM
DOC/BITLOOM/CONVERT1.BAT
DOC/BITLOOM/LICENSE.TXT
DOC/BITLOOM/MAKEALL.BAT
DOC/BITLOOM/NEWS.TXT
DOC/BITLOOM/README.TXT
DOC/BITLOOM/SPRITE.BMP"
    text_files="APPINFO/BITLOOM.LSM DOC/BITLOOM/README.TXT DOC/BITLOOM/NEWS.TXT DOC/BITLOOM/LICENSE.TXT
DOC/BITLOOM/MAKEALL.BAT DOC/BITLOOM/CONVERT1.BAT"
    holds_from='^ *The package holds these files' holds_to='^ *With FreeDOS'
    batch_kind=dos batch_folder=DOC/BITLOOM/
    run_with=$source/tests/dos/dosbox-run.sh
fi

fail() { echo "check-package: $*" >&2; exit 1; }

# The files under a folder, relative to it, one a line, sorted.
files_under() { (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort); }

# A Linux program must be static, so that it starts on any Linux of its processor whatever its
# C library, and made for the processor its archive names.
static_for_processor() {
    local description
    description=$(file -b "$1")
    # shellcheck disable=SC2053 # a pattern
    [[ $description == $machine ]] || fail "$1 is not made for $processor: $description"
    [[ $description == *", statically linked,"* ]] || fail "$1 is not static: $description"
    [[ $description == *", for GNU/Linux $kernel,"* ]] ||
        fail "$1 does not start on Linux $kernel: $description"
}

# A Pentium Pro has no MMX: an i686 program must hold no MMX instruction (each but emms names
# an MMX register).
no_mmx() {
    [ "$processor" = i686 ] || return 0
    ! objdump -d "$1" | grep -E '%mm[0-7]|\semms\b' >/dev/null ||
        fail "$1 uses MMX, which a Pentium Pro lacks"
}

# Runs the program in a fresh folder on the sample it is packed with, as each manual tells
# its users to, and compares the listing with the one the sample's drawing gives.
converts_sample() {
    local program=$1 packed_sample=$2 run="$work/run-$RANDOM"
    mkdir "$run"
    cp "$packed_sample" "$run/sprite.bmp"
    (cd "$run" && $run_with "$program" sprite.bmp >"$work/console.txt") ||
        fail "$program did not convert the sample"
    # DOS gives the file it creates an upper-case name.
    [ -f "$run/sprite.txt" ] || mv "$run/SPRITE.TXT" "$run/sprite.txt"
    "$source/tests/support/listing-of-drawing.sh" "$source/examples/sprite.pbm" >"$run/expected.txt"
    cmp -s "$run/sprite.txt" "$run/expected.txt" || fail "$program wrote a wrong listing"
}

echo "== install"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
[ "$(files_under "$work/prefix")" = "$expected_files" ] ||
    fail "the install holds: $(files_under "$work/prefix")"
# The news a user is handed is the source's: NEWS.md itself on Linux, and on Windows and DOS
# its words as plain text, without Markdown's marks.
if [ -z "$runner" ]; then
    zcat "$work/prefix/$news" | cmp -s - "$source/NEWS.md" || fail "$news is not NEWS.md"
else
    ! grep -nE '`|^#|\*\*' "$work/prefix/$news" >&2 || fail "$news holds Markdown's marks"
    words() { tr -d '\r`#' | grep -vE '^(=+|-+)$' | tr -s ' \n' '\n\n' | grep -v '^$'; }
    cmp -s <(words <"$source/NEWS.md") <(words <"$work/prefix/$news") ||
        fail "$news does not hold the words of NEWS.md"
fi
if [ -n "${text_files:-}" ]; then
    for text in $text_files; do
        ! LC_ALL=C grep -q $'[^\r]$' "$work/prefix/$text" || fail "$text has lines without CR LF"
        # `type` in cmd and on DOS shows anything else in the console's code page.
        ! LC_ALL=C grep -q $'[^\t\r -~]' "$work/prefix/$text" || fail "$text is not plain ASCII"
    done
    readme_manual=$work/prefix/$manual
    # The manual holds every message of the README's table, which it is made from.
    "$source/tests/support/readme-table.sh" "$source/README.md" \
        '| Message | Blank line before | When |' | cut -f 1 | sed 's| / |\n|' | sort -u |
        while read -r message; do
            grep -qF -- "$message" "$readme_manual" ||
                fail "the manual lacks the message \"$message\""
        done
    # The whole reference, as the man page holds it.
    for part in 'BITMAP FORMAT' 'LISTING FORMAT' 'MESSAGES' 'EXIT STATUS' 'WHAT A RUN LEAVES BEHIND' \
        'REFUSED RUNS' 'MANY SPRITES' 'REPORTING BUGS'; do
        grep -qx "$part"$'\r' "$readme_manual" || fail "the manual has no part $part"
        grep -qx "\.SH $part" "$source/doc/bitloom.1.in" || fail "the man page has no part $part"
    done
    # Neither system has FIFOs or /dev paths, nor a README's Markdown.
    ! grep -Eni 'FIFO|/dev/|```|<!--' "$readme_manual" >&2 ||
        fail "the manual speaks of FIFOs, /dev paths or holds Markdown"
    # The files the manual says its package holds are the package's own, each of them; the
    # sources are packed in a release alone.
    tr -d '\r' <"$readme_manual" | sed -n "/$holds_from/,/$holds_to/p" |
        sed -n 's/^ \+\([^ ]\+\)  .*/\1/p' | tr '\\' / >"$work/named.txt"
    [ -s "$work/named.txt" ] || fail "the manual does not list what its package holds"
    grep -v SOURCES.ZIP "$work/named.txt" | LC_ALL=C sort | cmp -s - <(files_under "$work/prefix") ||
        fail "the manual lists $(tr '\n' ' ' <"$work/named.txt")for a package of $(files_under "$work/prefix" | tr '\n' ' ')"
    # The batch files it names are its platform's of the sources, byte for byte.
    for name in MAKEALL.BAT CONVERT1.BAT; do
        cmp -s "$source/examples/$batch_kind/$name" "$work/prefix/$batch_folder$name" ||
            fail "the package's $batch_folder$name is not examples/$batch_kind/$name"
    done
fi
if [ "$runner" = wine ]; then
    # A manual for Windows users: nothing about building, tests or other systems.
    ! grep -Eniw 'linux|cmake|ctest|apt-get|DOS|DOSBox|FreeDOS|wine|tests|examples' \
        "$readme_manual" >&2 || fail "the Windows manual speaks of building or other systems"
    for topic in 'UNZIPPING' 'Expand-Archive' '.\bitloom.exe sprite.bmp' 'ADDING THE FOLDER TO PATH' \
        'MESSAGES' 'WHAT A RUN LEAVES BEHIND' '%ERRORLEVEL%' '$LASTEXITCODE'; do
        grep -qF -- "$topic" "$readme_manual" || fail "the Windows manual lacks \"$topic\""
    done
    # On Windows, convert is the file-system tool; ImageMagick's command is magick.
    grep -q '^ *magick ' "$readme_manual" && ! grep -q '^ *convert ' "$readme_manual" ||
        fail "the Windows manual's ImageMagick recipe does not call magick"
    "${BITLOOM_PYTHON:-python3}" "$source/tests/support/pe-version-strings.py" "$work/prefix/$exe" \
        >"$work/version.txt" ||
        fail "bitloom.exe has no version resource that can be read"
    for field in "FileVersion=$version" "ProductVersion=$version" "ProductName=Bitloom" \
        "fixed FileVersion=$version.0.0" "fixed ProductVersion=$version.0.0"; do
        grep -qxF "$field" "$work/version.txt" ||
            fail "bitloom.exe's version resource lacks $field: $(cat "$work/version.txt")"
    done
    grep -q '^FileDescription=.' "$work/version.txt" && grep -q '^LegalCopyright=.*MIT' "$work/version.txt" ||
        fail "bitloom.exe's version resource has no description or license: $(cat "$work/version.txt")"
    # The README and the manual say which Windows the program runs on from what it imports:
    # only from these three DLLs, which every Windows has, calls that Windows XP has but for
    # GetFileInformationByHandleEx, GetFinalPathNameByHandleW, ReOpenFile and
    # SetFileInformationByHandle, which came with Vista; so the header asks for subsystem
    # version 6.0, Vista's, which an older Windows refuses to load with a plain message. An
    # import not listed here needs its first Windows looked up before it is added.
    x86_64-w64-mingw32-objdump -p "$work/prefix/$exe" >"$work/pe.txt"
    awk '/DLL Name:/ { dll = $3; next } /^\t[0-9a-f]+\t/ && NF == 3 { print dll, $3 }' \
        "$work/pe.txt" | LC_ALL=C sort >"$work/imports.txt"
    [ -s "$work/imports.txt" ] || fail "no imports found in bitloom.exe"
    while read -r dll calls; do
        for call in $calls; do echo "$dll $call"; done
    done <<'EOF' | LC_ALL=C sort >"$work/known.txt"
KERNEL32.dll CloseHandle CreateFileA CreateFileW DeleteCriticalSection DuplicateHandle
KERNEL32.dll EnterCriticalSection GetCommandLineW GetCurrentProcess GetFileAttributesA
KERNEL32.dll GetFileInformationByHandle GetFileInformationByHandleEx GetFileType
KERNEL32.dll GetFinalPathNameByHandleW GetLastError GetStartupInfoA GetStdHandle
KERNEL32.dll InitializeCriticalSection LeaveCriticalSection LockFileEx ReOpenFile ReadFile
KERNEL32.dll SetEndOfFile SetFileInformationByHandle SetFilePointerEx
KERNEL32.dll SetUnhandledExceptionFilter Sleep TlsGetValue
KERNEL32.dll VirtualProtect VirtualQuery WriteFile __C_specific_handler
SHELL32.dll CommandLineToArgvW
msvcrt.dll __getmainargs __initenv __iob_func __set_app_type __setusermatherr _acmdln
msvcrt.dll _amsg_exit _cexit _commode _fmode _initterm _onexit abort calloc exit fprintf
msvcrt.dll free fwrite malloc memcmp memcpy signal strlen strncmp vfprintf
EOF
    unknown=$(LC_ALL=C comm -23 "$work/imports.txt" "$work/known.txt")
    [ -z "$unknown" ] || fail "bitloom.exe imports what the README's Windows versions were not checked for: $unknown"
    grep -qx 'KERNEL32.dll GetFileInformationByHandleEx' "$work/imports.txt" ||
        fail "the README names GetFileInformationByHandleEx as the newest import, which bitloom.exe lacks"
    subsystem=$(awk '/^MajorSubsystemVersion/ { major = $2 } /^MinorSubsystemVersion/ { minor = $2 }
        END { print major * 100 + minor }' "$work/pe.txt")
    [ "$subsystem" -eq 600 ] || fail "bitloom.exe's header asks for subsystem $subsystem, not Vista's 600"
    grep -qF 'Vista or later' "$source/README.md" && grep -qF 'Vista or later' "$readme_manual" ||
        fail "the README or the manual does not say Windows Vista or later"
fi
if [ "$runner" = dos ]; then
    for text in $text_files; do
        ! tr -d '\r' <"$work/prefix/$text" | grep '.\{81\}' >/dev/null || fail "$text is wider than 80 columns"
    done
    lsm=$(tr -d '\r' <"$work/prefix/APPINFO/BITLOOM.LSM")
    for field in Title Version Entered-date Description Keywords Author Maintained-by; do
        grep -q "^$field: *[^ ]" <<<"$lsm" || fail "the LSM entry has no $field"
    done
    grep -qx 'Begin3' <<<"$(head -n 1 <<<"$lsm")" || fail "the LSM entry does not begin with Begin3"
    grep -qx 'End' <<<"$(tail -n 1 <<<"$lsm")" || fail "the LSM entry does not end with End"
    grep -q '^Platforms: *DOS$' <<<"$lsm" || fail "the LSM entry is not for DOS"
    grep -q '^Copying-policy: *MIT$' <<<"$lsm" || fail "the LSM entry has no MIT copying policy"
    grep -qx "Entered-date: *$release_date" <<<"$lsm" ||
        fail "the LSM entry's date is not the release's, $release_date, that NEWS.md gives"
    # DOS shows file names in capitals; only the program's own messages write them small.
    ! sed 's/Error writing sprite\.txt!//g; s/sprite\.txt created successfully!//g' "$readme_manual" |
        grep -n 'sprite\.t[xm][tp]' >&2 ||
        fail "the DOS manual names sprite.txt or sprite.tmp in small letters"
    grep -q '^ *FDNPKG REMOVE BITLOOM'$'\r''$' "$readme_manual" || fail "the DOS manual does not tell how to remove"
    # The sample is tried where the package put it, so installing comes first.
    installing=$(grep -n '^INSTALLING' "$readme_manual" | cut -d: -f1 || true)
    trying=$(grep -n '^TRYING THE SAMPLE' "$readme_manual" | cut -d: -f1 || true)
    [ -n "$installing" ] && [ -n "$trying" ] && [ "$installing" -lt "$trying" ] ||
        fail "the DOS manual does not tell how to install before it tells how to try the sample"
elif [ -z "${text_files:-}" ]; then
    zcat -f "$work/prefix/$man_page" | groff -man -ww -z 2>"$work/groff.txt"
    [ ! -s "$work/groff.txt" ] || fail "the man page has warnings: $(cat "$work/groff.txt")"
    # The README a package holds names none of the sources' files that the package does not
    # hold: every word in backticks that is the path of a file of the sources, or its name
    # when that is a file's name (with a dot, a dash or an underscore, not a plain word such
    # as the Debian architecture `arm64`), is a file of the package, or one compressed there.
    readme_manual=$work/prefix/share/doc/bitloom/README.md.gz
    if git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
        git -C "$source" ls-files >"$work/sources.txt"
    else
        (cd "$source" && find . -type f ! -path './build*' | sed 's|^\./||') >"$work/sources.txt"
    fi
    files_under "$work/prefix" | sed 's|.*/||; s|\.gz$||' >"$work/held.txt"
    zcat "$readme_manual" | grep -o '`[^`]*`' | tr -d '`' | tr ' ' '\n' | sed 's/[.,:;)]*$//' |
        sort -u | while read -r word; do
            [ -n "$word" ] && grep -qxF -- "$word" <(cat "$work/sources.txt"
                sed -n 's|.*/||; /[._-]/p' "$work/sources.txt") || continue
            grep -qxF -- "${word##*/}" "$work/held.txt" ||
                fail "the packaged README names $word, which the package does not hold"
        done
    # The man page says where to report a problem, and the tools it points to are the README's.
    zcat "$work/prefix/$man_page" >"$work/bitloom.1"
    grep -q "^\.TH BITLOOM 1 $release_date " "$work/bitloom.1" ||
        fail "the man page is not dated $release_date, the release's that NEWS.md gives"
    for section in 'REPORTING BUGS' 'AUTHOR' 'SEE ALSO'; do
        grep -qx "\.SH $section" "$work/bitloom.1" || fail "the man page has no $section"
    done
    # Each tool it points to is one the README or the page's own text tells how to use.
    sed -n '/^\.SH SEE ALSO/q; p' "$work/bitloom.1" >"$work/man-text.txt"
    sed -n '/^\.SH SEE ALSO/,$p' "$work/bitloom.1" | sed -n 's/^\.BR \([^ ]*\) (1).*/\1/p' |
        while read -r tool; do
            grep -q "\b$tool\b" "$source/README.md" "$work/man-text.txt" ||
                fail "the man page points to $tool(1), which neither the README nor the page names"
        done
fi
[ -n "$runner" ] || { static_for_processor "$work/prefix/$exe" && no_mmx "$work/prefix/$exe"; }
converts_sample "$work/prefix/$exe" "$work/prefix/$sample"
# Reports go to the address the program's banner shows, and every package's documents say so.
address=$(grep -o '[^ ]*@[^ ]*' "$work/console.txt" | tr -d '\r' | head -n 1)
[ -n "$address" ] || fail "the banner shows no address: $(cat "$work/console.txt")"
documents=("$readme_manual")
[ -n "$runner" ] || documents+=("$work/prefix/$man_page")
for document in "${documents[@]}"; do
    zcat -f "$document" | tr -d '\r' | awk '
        /^(## Reporting a problem|\.SH REPORTING BUGS|REPORTING BUGS)$/ { inside = 1; next }
        inside && /^(## |\.SH |[A-Z][A-Z ]+$)/ { inside = 0 } inside' | grep -F -- "$address" >/dev/null ||
        fail "$(basename "$document") does not give the banner's address, $address, for reports"
done

echo "== archive"
(cd "$build" && cpack >/dev/null)
(cd "$build" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the archives"
archive=$(find "$build" -maxdepth 1 \( -name 'bitloom-*.tar.gz' -o -name 'bitloom-*.zip' \) | head -n 1)
[ -n "$archive" ] || fail "cpack made no archive"
case "$runner:$archive" in
    wine:*-windows-x86_64.zip | dos:*-dos.zip | :*-linux-"$processor".tar.gz) ;;
    *) fail "wrong kind of archive: $archive" ;;
esac
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$archive")
# The DOS archive unpacks into the current folder, as DOS users expect; the others into a
# folder of their own.
top=$work/unpacked
[ "$runner" = dos ] || top=$(find "$work/unpacked" -mindepth 1 -maxdepth 1 -type d)
[ "$(files_under "$top")" = "$expected_files" ] ||
    fail "$(basename "$archive") holds: $(files_under "$top")"
[ -n "$runner" ] || { static_for_processor "$top/$exe" && no_mmx "$top/$exe"; }
converts_sample "$top/$exe" "$top/$sample"
if [ -z "$runner" ]; then
    # One top folder, its own entry first, as tar -C --strip-components=1 wants.
    tar -tzf "$archive" >"$work/entries.txt"
    name=$(basename "$archive" .tar.gz)
    [ "$(head -n 1 "$work/entries.txt")" = "$name/" ] && ! grep -qv "^$name/" "$work/entries.txt" ||
        fail "$(basename "$archive") has no top folder $name/ of its own: $(head -n 3 "$work/entries.txt")"
    "$source/tests/packaging/tar-recipe.sh" "$archive"
fi
echo "check-package: $(basename "$archive") and the install are complete"
