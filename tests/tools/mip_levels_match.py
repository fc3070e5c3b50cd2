#!/usr/bin/python3
"""Whether OpenImageIO reads every mip level of a single-channel half file
as the levels given, each rounded to half as halfsave rounds (double ->
single -> half). LEVELS.k.raw holds level k's doubles in column-major
order. Prints the numbers of the levels that differ, or "same".

Usage: mip_levels_match.py FILE LEVELS COUNT
"""
import sys

import numpy as np
import OpenImageIO as oiio

path, prefix, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
inp = oiio.ImageInput.open(path)
differ = []
for k in range(count):
    got = inp.read_image(0, k, 0, 1, "half")
    if got is None:
        differ.append(f"{k} (unreadable: {inp.geterror()})")
        continue
    height, width = got.shape[:2]
    given = np.fromfile(f"{prefix}.{k}.raw", "<f8")
    if given.size != height * width:
        differ.append(f"{k} ({height} x {width} for {given.size} samples)")
        continue
    want = given.reshape(width, height).T.astype(np.float32).astype(np.float16)
    if not np.array_equal(got[:, :, 0].view(np.uint16), want.view(np.uint16)):
        differ.append(str(k))
print(" ".join(differ) if differ else "same")
