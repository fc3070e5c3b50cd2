#!/usr/bin/python3
"""Checks the files that halfsave writes with readers other than ours:
exrheader for the header settings, OpenImageIO for the pixels, whose
expected halves numpy computes from the host's samples (double -> float32
-> float16, both round to nearest even).

Usage: check_written_files.py OCTAVE MEXDIR WORKDIR
"""
import os
import re
import subprocess
import sys

import numpy as np
import OpenImageIO as oiio

# Images the host makes, by name: an Octave expression for each.
IMAGES = {
    "gray_4x5": "reshape(1:20, 4, 5) / 7",
    "colour_4x5": "reshape(1:60, 4, 5, 3) / 3 - 10",
    "one_pixel": "0.1",
    "special": "[0 1 0.5 65504 1e6 -1e6 0.1 65519 65520 NaN Inf -Inf -0 2^-24 2^-25 1+2^-11]",
    "random_colour": "exp(randn(37, 23, 3) * 4) .* sign(randn(37, 23, 3))",
    "random_single": "single(randn(19, 41, 3) * 1000)",
}

EXPECTED_HEADER = [
    r"compression \(type compression\): piz",
    r"lineOrder \(type lineOrder\): increasing y",
    r"pixelAspectRatio \(type float\): 1\n",
    r"screenWindowCenter \(type v2f\): \(0 0\)",
    r"screenWindowWidth \(type float\): 1\n",
]


def write_images(octave, mexdir, workdir):
    lines = [f"addpath('{mexdir}'); randn('seed', 7);"]
    for name, expr in IMAGES.items():
        lines.append(f"a = {expr}; halfsave(a, '{name}.exr'); "
                     f"f = fopen('{name}.raw', 'w', 'ieee-le'); fwrite(f, size(a, 1:3), 'double'); "
                     f"fwrite(f, double(a), 'double'); fclose(f);")
    subprocess.run([octave, "--norc", "--quiet", "--no-window-system", "--eval", " ".join(lines)],
                   cwd=workdir, check=True)


def read_host_image(path):
    raw = np.fromfile(path, "<f8")
    height, width, planes = (int(v) for v in raw[:3])
    samples = raw[3:].reshape((height, width, planes), order="F")
    if planes == 1:
        samples = np.repeat(samples, 3, axis=2)
    return samples


def check_header(path, height, width):
    text = subprocess.run(["exrheader", path], capture_output=True, text=True, check=True).stdout
    problems = [p for p in EXPECTED_HEADER if not re.search(p, text)]
    channels = re.search(r"channels \(type chlist\):\n((?:\s{4}.*\n)+)", text)
    listed = channels.group(1).split("\n")[:-1] if channels else []
    want = [f"    {c}, 16-bit floating-point, sampling 1 1" for c in "BGR"]
    if listed != want:
        problems.append(f"channels {listed}")
    window = f"(0 0) - ({width - 1} {height - 1})"
    for attribute in ("dataWindow", "displayWindow"):
        if f"{attribute} (type box2i): {window}" not in text:
            problems.append(f"{attribute} is not {window}")
    return problems


def check_pixels(path, host):
    inp = oiio.ImageInput.open(path)
    got = inp.read_image(format=oiio.HALF)
    names = list(inp.spec().channelnames)
    inp.close()
    got = np.stack([got[:, :, names.index(c)] for c in "RGB"], axis=-1)
    with np.errstate(over="ignore"):
        want = host.astype(np.float32).astype(np.float16)
    if got.shape != want.shape:
        return [f"shape {got.shape}, want {want.shape}"]
    same = (got.view(np.uint16) == want.view(np.uint16)) | (np.isnan(got) & np.isnan(want))
    if not same.all():
        y, x, c = np.argwhere(~same)[0]
        return [f"pixel ({x}, {y}) channel {'RGB'[c]}: {got[y, x, c]!r}, want {want[y, x, c]!r}"]
    return []


def main(octave, mexdir, workdir):
    os.makedirs(workdir, exist_ok=True)
    write_images(octave, mexdir, workdir)
    failed = 0
    for name in IMAGES:
        path = os.path.join(workdir, name + ".exr")
        host = read_host_image(os.path.join(workdir, name + ".raw"))
        problems = check_header(path, host.shape[0], host.shape[1]) + check_pixels(path, host)
        print(("FAIL  " if problems else "ok    ") + name + "".join("\n      " + p for p in problems))
        failed += bool(problems)
    print(f"{len(IMAGES) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
