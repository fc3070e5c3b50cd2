#!/usr/bin/python3
"""Writes a copy of an OpenEXR file with one chunk lying about itself: one
field of its leader, or its entry in its part's chunk table, set to a
value. For the appends that must refuse such a file before the library
copies a byte of it; the fields are those of make_damaged_files.Layout.

Usage: damage_chunk.py IN OUT PART CHUNK FIELD VALUE
  PART, CHUNK  counted from 0 in the part's table; CHUNK -1 is the last
  FIELD        part, y, tile-x, tile-y, level-x, level-y, packed-size,
               count-table-size, unpacked-size, or entry (the table's)
  VALUE        a whole number, wrapped to the field's width (0x80000000
               in a 32-bit size is -2^31); +N adds N to what is there
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_damaged_files import Layout, put  # noqa: E402


def main():
    source, target, part, chunk, field, value = sys.argv[1:7]
    with open(source, "rb") as f:
        layout = Layout(f.read())
    part = int(part)
    chunk = int(chunk) % layout.tables[part][1]
    if field == "entry":
        at, fmt = layout.tables[part][0] + 8 * chunk, "<Q"
    else:
        at, fmt = layout.leader(part, chunk)[0][field]
    value = int(value, 0) + (layout.read((at, fmt)) if value.startswith("+") else 0)
    bits = 8 * struct.calcsize(fmt)
    value %= 2 ** bits
    if fmt[1].islower() and value >= 2 ** (bits - 1):
        value -= 2 ** bits
    with open(target, "wb") as f:
        f.write(put(layout.data, at, fmt, value))


if __name__ == "__main__":
    main()
