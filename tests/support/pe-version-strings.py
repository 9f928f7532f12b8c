#!/usr/bin/env python3
"""Prints the version strings of a Windows program's version resource, one "KEY=VALUE" a line,
sorted: those of its StringFileInfo, and its fixed file and product versions as
"fixed FileVersion" and "fixed ProductVersion". Usage: pe-version-strings.py PROGRAM.exe"""
import struct, sys

def version_strings(path):
    data = open(path, "rb").read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        sys.exit("not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    magic = struct.unpack_from("<H", data, pe + 24)[0]
    directories = pe + 24 + (112 if magic == 0x20B else 96)
    rsrc_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
    table = pe + 24 + optional_size
    for index in range(sections):
        _, size, rva, _, raw = struct.unpack_from("<8sIIII", data, table + 40 * index)
        if rva <= rsrc_rva < rva + size:
            base = raw + rsrc_rva - rva
            delta = raw - rva
            break
    else:
        sys.exit("no resources")

    def entries(offset):
        named, ids = struct.unpack_from("<12xHH", data, base + offset)
        for index in range(named + ids):
            yield struct.unpack_from("<II", data, base + offset + 16 + 8 * index)

    # The resource tree: type, name, language; RT_VERSION is type 16.
    for kind, target in entries(0):
        if kind == 16:
            break
    else:
        sys.exit("no version resource")
    while target & 0x80000000:
        target = next(entries(target & 0x7FFFFFFF))[1]
    data_rva, data_size = struct.unpack_from("<II", data, base + target)
    block = data[data_rva + delta:data_rva + delta + data_size]

    found = {}

    def walk(offset, end, depth):
        while offset + 6 <= end:
            length, value_length, kind = struct.unpack_from("<HHH", block, offset)
            if length == 0:
                break
            key_end = offset + 6
            while block[key_end:key_end + 2] != b"\0\0":
                key_end += 2
            key = block[offset + 6:key_end].decode("utf-16-le")
            value = (key_end + 2 + 3) & ~3
            if depth == 0:
                fixed = struct.unpack_from("<IIIIII", block, value)
                if fixed[0] != 0xFEEF04BD:
                    sys.exit("no fixed file information")
                found["fixed FileVersion"] = "%d.%d.%d.%d" % (
                    fixed[2] >> 16, fixed[2] & 0xFFFF, fixed[3] >> 16, fixed[3] & 0xFFFF)
                found["fixed ProductVersion"] = "%d.%d.%d.%d" % (
                    fixed[4] >> 16, fixed[4] & 0xFFFF, fixed[5] >> 16, fixed[5] & 0xFFFF)
                children = (value + value_length + 3) & ~3
            elif value_length:
                # A string of the StringFileInfo tree: its length counts UTF-16 units.
                if kind == 1:
                    found[key] = block[value:value + 2 * value_length].decode("utf-16-le").rstrip("\0")
                children = offset + length
            else:
                children = value
            walk(children, offset + length, depth + 1)
            offset = (offset + length + 3) & ~3

    walk(0, len(block), 0)
    return found

for key, value in sorted(version_strings(sys.argv[1]).items()):
    print("%s=%s" % (key, value))
