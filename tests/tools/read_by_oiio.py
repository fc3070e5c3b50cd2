#!/usr/bin/python3
"""Reads every part and level of each file given with OpenImageIO, an
independent reader: its pixels as stored, deep samples included. Prints
what failed and exits 1 when any file, part or level cannot be read.

Usage: read_by_oiio.py FILE...
"""
import sys

import OpenImageIO as oiio


def problems(path):
    source = oiio.ImageInput.open(path)
    if not source:
        return [f"cannot open: {oiio.geterror()}"]
    found = []
    part = 0
    while source.seek_subimage(part, 0):
        level = 0
        while source.seek_subimage(part, level):
            spec = source.spec()
            pixels = source.read_native_deep_image() if spec.deep else source.read_image()
            if pixels is None:
                found.append(f"part {part + 1}, level {level}: {source.geterror()}")
            level += 1
        part += 1
    source.close()
    return found if part else ["no part"]


def main(paths):
    failed = False
    for path in paths:
        for problem in problems(path):
            print(f"{path}: {problem}")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
