#!/usr/bin/env python3
"""Writes the files of a source archive (.tar.gz) into a zip, SOURCES.ZIP of the FreeDOS
package, the same to the byte from the same archive: the entries in the archive's order,
each with its time and mode from the archive and no owner.

Usage: sources-zip.py bitloom-VERSION.tar.gz SOURCES.ZIP
"""
import sys
import tarfile
import time
import zipfile

UNIX = 3
DIRECTORY_TYPE = 0o040000
FILE_TYPE = 0o100000
MSDOS_DIRECTORY = 0x10


def main(source, target):
    with tarfile.open(source, "r:gz") as tar, zipfile.ZipFile(target, "w") as archive:
        for member in tar:
            if not (member.isfile() or member.isdir()):
                continue
            name = member.name + ("/" if member.isdir() else "")
            entry = zipfile.ZipInfo(name, date_time=time.gmtime(member.mtime)[:6])
            entry.create_system = UNIX
            if member.isdir():
                entry.external_attr = (DIRECTORY_TYPE | member.mode) << 16 | MSDOS_DIRECTORY
                archive.writestr(entry, b"")
            else:
                entry.external_attr = (FILE_TYPE | member.mode) << 16
                entry.compress_type = zipfile.ZIP_DEFLATED
                archive.writestr(entry, tar.extractfile(member).read(), compresslevel=9)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
