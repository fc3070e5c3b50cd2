#!/usr/bin/python3
"""Checks the files that halfsave writes with readers other than ours:
exrheader for the header settings, OpenImageIO for the pixels, whose
expected halves numpy computes from the host's samples (double -> float32
-> float16, both round to nearest even). Every compression, with an alpha
plane: the lossless ones exactly, the lossy ones within a bound.

Usage: check_written_files.py OCTAVE MEXDIR WORKDIR
"""
import os
import re
import subprocess
import sys

import numpy as np
import OpenImageIO as oiio
from checker_cli import octave_dump, read_dump, run_octave

# Images the host makes, by name: an Octave expression for each.
IMAGES = {
    "gray_4x5": "reshape(1:20, 4, 5) / 7",
    "colour_4x5": "reshape(1:60, 4, 5, 3) / 3 - 10",
    "one_pixel": "0.1",
    "special": "[0 1 0.5 65504 1e6 -1e6 0.1 65519 65520 NaN Inf -Inf -0 2^-24 2^-25 1+2^-11]",
    "random_colour": "exp(randn(37, 23, 3) * 4) .* sign(randn(37, 23, 3))",
    "random_single": "single(randn(19, 41, 3) * 1000)",
}

# Each compression with alpha, on a smooth image that the lossy ones keep
# close: exrheader's name for it, and the largest difference allowed from
# the halves (0 for the lossless ones).
SMOOTH = "reshape(linspace(0.1, 4, 48 * 40 * 3), 48, 40, 3) + 0.2 * sin((1:48)' / 5)"
SMOOTH_ALPHA = "repmat(linspace(0, 1, 40), 48, 1)"
COMPRESSIONS = {
    "none": ("none", 0), "rle": ("run-length encoding", 0),
    "zips": ("zip, individual scanlines", 0), "zip": ("zip, multi-scanline blocks", 0), "piz": ("piz", 0),
    "pxr24": ("pxr24", 0), "b44": ("b44", 0.05), "b44a": ("b44a", 0.05),
    "dwaa": ("dwa, small scanline blocks", 0.05), "dwab": ("dwa, medium scanline blocks", 0.05),
}
for _name, (_text, _bound) in COMPRESSIONS.items():
    IMAGES[f"compression_{_name}"] = (SMOOTH, f", 'Compression', '{_name}', 'Alpha', {SMOOTH_ALPHA}")

EXPECTED_HEADER = [
    r"lineOrder \(type lineOrder\): increasing y",
    r"pixelAspectRatio \(type float\): 1\n",
    r"screenWindowCenter \(type v2f\): \(0 0\)",
    r"screenWindowWidth \(type float\): 1\n",
]


def write_images(octave, mexdir, workdir):
    lines = [f"addpath('{mexdir}'); randn('seed', 7);"]
    for name, image in IMAGES.items():
        expr, options = image if isinstance(image, tuple) else (image, "")
        alpha = options.split("'Alpha', ")[1] if "'Alpha'" in options else "ones(size(a, 1), size(a, 2))"
        lines.append(f"a = {expr}; halfsave(a, '{name}.exr'{options});" + octave_dump(f"{name}.raw", "a", alpha))
    run_octave(octave, " ".join(lines), cwd=workdir)


def read_host_image(path):
    samples, alpha = read_dump(path)
    if samples.shape[2] == 1:
        samples = np.repeat(samples, 3, axis=2)
    return np.concatenate([samples, alpha], axis=2)


def check_header(path, height, width, compression, alpha):
    text = subprocess.run(["exrheader", path], capture_output=True, text=True, check=True).stdout
    expected = EXPECTED_HEADER + [re.escape(f"compression (type compression): {compression}") + "\n"]
    problems = [p for p in expected if not re.search(p, text)]
    channels = re.search(r"channels \(type chlist\):\n((?:\s{4}.*\n)+)", text)
    listed = channels.group(1).split("\n")[:-1] if channels else []
    want = [f"    {c}, 16-bit floating-point, sampling 1 1" for c in ("ABGR" if alpha else "BGR")]
    if listed != want:
        problems.append(f"channels {listed}")
    window = f"(0 0) - ({width - 1} {height - 1})"
    for attribute in ("dataWindow", "displayWindow"):
        if f"{attribute} (type box2i): {window}" not in text:
            problems.append(f"{attribute} is not {window}")
    return problems


def check_pixels(path, host, bound, alpha):
    inp = oiio.ImageInput.open(path)
    got = inp.read_image(format=oiio.HALF)
    names = list(inp.spec().channelnames)
    inp.close()
    channels = "RGBA" if alpha else "RGB"
    got = np.stack([got[:, :, names.index(c)] for c in channels], axis=-1)
    with np.errstate(over="ignore"):
        want = host[:, :, :len(channels)].astype(np.float32).astype(np.float16)
    if got.shape != want.shape:
        return [f"shape {got.shape}, want {want.shape}"]
    if bound:
        worst = np.abs(got.astype(np.float64) - want.astype(np.float64)).max()
        return [f"largest difference {worst}, allowed {bound}"] if worst > bound else []
    same = (got.view(np.uint16) == want.view(np.uint16)) | (np.isnan(got) & np.isnan(want))
    if not same.all():
        y, x, c = np.argwhere(~same)[0]
        return [f"pixel ({x}, {y}) channel {channels[c]}: {got[y, x, c]!r}, want {want[y, x, c]!r}"]
    return []


# Attributes as OpenImageIO reads them back: values, and matrices in the
# host's orientation (element (i, j) is row i, column j of the file's).
ATTRIBUTES = ("struct('myMatrix', reshape(1:16, 4, 4)', 'rotation', single(reshape(1:9, 3, 3)'), "
              "'worldToCamera', reshape(1:16, 4, 4)', 'custom', pi, 'tags', {{'a', 'b'}}, 'owner', 'me', "
              "'count', int32(-5), 'framesPerSecond', [24000 1001], 'axis', [1 2 3])")
WANT_ATTRIBUTES = {
    "myMatrix": ("matrixd", tuple(float(v) for v in range(1, 17))),
    "rotation": ("matrix33", tuple(float(v) for v in range(1, 10))),
    "worldToCamera": ("matrix", tuple(float(v) for v in range(1, 17))),
    "custom": ("double", 3.141592653589793),
    "tags": ("string[2]", ("a", "b")),
    "Copyright": ("string", "me"),  # OpenImageIO's name for owner
    "count": ("int", -5),
    "framesPerSecond": ("rational2i", (24000, 1001)),
    "axis": ("vectord", (1.0, 2.0, 3.0)),
}


def check_attributes(octave, mexdir, workdir):
    run_octave(octave, f"addpath('{mexdir}'); halfsave(ones(2, 3), 'attributes.exr', 'Attributes', {ATTRIBUTES});",
               cwd=workdir)
    inp = oiio.ImageInput.open(os.path.join(workdir, "attributes.exr"))
    got = {a.name: (str(a.type), a.value) for a in inp.spec().extra_attribs}
    inp.close()
    return [f"{name}: {got.get(name)}, want {want}" for name, want in WANT_ATTRIBUTES.items() if got.get(name) != want]


def main(octave, mexdir, workdir):
    os.makedirs(workdir, exist_ok=True)
    write_images(octave, mexdir, workdir)
    failed = 0
    for name in IMAGES:
        path = os.path.join(workdir, name + ".exr")
        host = read_host_image(os.path.join(workdir, name + ".raw"))
        kind = name[len("compression_"):] if name.startswith("compression_") else "piz"
        compression, bound = COMPRESSIONS[kind]
        alpha = name.startswith("compression_")
        problems = (check_header(path, host.shape[0], host.shape[1], compression, alpha) +
                    check_pixels(path, host, bound, alpha))
        print(("FAIL  " if problems else "ok    ") + name + "".join("\n      " + p for p in problems))
        failed += bool(problems)
    problems = check_attributes(octave, mexdir, workdir)
    print(("FAIL  " if problems else "ok    ") + "attributes" + "".join("\n      " + p for p in problems))
    failed += bool(problems)
    print(f"{len(IMAGES) + 1 - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
