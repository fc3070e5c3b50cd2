#!/usr/bin/python3
"""Judges halfload(name, 'Part', P, 'Channels', names) by OpenImageIO, which
reads every channel at its own precision: each plane must hold exactly the
channel's samples as doubles (float and half as they are, uint as the same
integers), NaN for NaN and the sign of zero included.

Usage: check_channels.py OCTAVE MEXDIR WORKDIR RENDERDIR
"""
import os
import sys

import numpy as np
import OpenImageIO as oiio
from checker_cli import octave_dump, read_dump, run_octave

# file, part (number from 1, or name), channels in the order asked
CASES = [
    ("channels.exr", 1, ["id", "float", "half", "depth"]),
    ("channels.exr", 2, ["mask", "forward.u"]),
    ("channels.exr", "motion", ["forward.v"]),
    ("render_parts.exr", 2, ["Z"]),
    ("render_parts.exr", "rgba_left", ["diffuse.A", "R", "specular.Y"]),
]


def octave_text(value):
    if isinstance(value, int):
        return str(value)
    return "'" + value + "'"


def read_with_halfload(octave, mexdir, workdir, render):
    lines = [f"addpath('{mexdir}');"]
    for k, (name, part, channels) in enumerate(CASES):
        listed = "{" + ", ".join(octave_text(c) for c in channels) + "}"
        lines.append(f"a = halfload('{os.path.join(render, name)}', 'Part', {octave_text(part)}, 'Channels', {listed});"
                     + octave_dump(f"case{k}.raw", "a"))
    run_octave(octave, " ".join(lines), cwd=workdir)


def read_with_oiio(path, part, channels):
    inp = oiio.ImageInput.open(path)
    index = part - 1 if isinstance(part, int) else None
    k = 0
    while index is None:
        if inp.spec().getattribute("name") == part:
            index = k
        k += 1
        if index is None and not inp.seek_subimage(k, 0):
            raise RuntimeError(f"no part {part}")
    inp.seek_subimage(index, 0)
    spec = inp.spec()
    names = list(spec.channelnames)
    planes = []
    for c in channels:
        at = names.index(c)
        kind = spec.channelformat(at)
        native = oiio.UINT if kind == oiio.TypeDesc("uint") else oiio.FLOAT
        plane = inp.read_image(index, 0, at, at + 1, native)
        planes.append(np.asarray(plane)[:, :, 0].astype(np.float64))
    inp.close()
    return np.stack(planes, axis=-1)


def main(octave, mexdir, workdir, render):
    os.makedirs(workdir, exist_ok=True)
    read_with_halfload(octave, mexdir, workdir, render)
    failed = 0
    for k, (name, part, channels) in enumerate(CASES):
        got, = read_dump(os.path.join(workdir, f"case{k}.raw"))
        want = read_with_oiio(os.path.join(render, name), part, channels)
        problems = []
        if got.shape != want.shape:
            problems.append(f"shape {got.shape}, want {want.shape}")
        else:
            same = ((got == want) & (np.signbit(got) == np.signbit(want))) | (np.isnan(got) & np.isnan(want))
            if not same.all():
                y, x, c = np.argwhere(~same)[0]
                problems.append(f"pixel ({x}, {y}) channel {channels[c]}: {got[y, x, c]!r}, want {want[y, x, c]!r}")
        print(("FAIL  " if problems else "ok    ") + f"{name} part {part} {channels}" +
              "".join("\n      " + p for p in problems))
        failed += bool(problems)
    print(f"{len(CASES) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:5]))
