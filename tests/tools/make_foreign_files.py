#!/usr/bin/python3
"""Writes OpenEXR files with OpenImageIO, an independent writer, for halfload's
tests, and beside each one the result halfload must give: OpenImageIO's own
reading of the file's R, G, B (Y for luminance files), rounded to half, as
H x W x 3 little-endian doubles in column-major order (file.expected). A
float sample beyond the largest half becomes what the linked OpenEXR's RGBA
interface makes of it, as RGBA_REFERENCE (tests/tools/rgba_reference.cpp)
reads the file: releases differ there.

Usage: make_foreign_files.py OUTDIR RGBA_REFERENCE
"""
import os
import struct
import subprocess
import sys
import tempfile

import numpy as np
import OpenImageIO as oiio


def scene(height, width, channels, seed):
    """A smooth HDR pattern with a few extreme samples, so that every
    compression has structure to work on and the range is exercised."""
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:height, 0:width].astype(np.float32)
    planes = [np.exp(np.sin(x / 5.0 + k) * 3.0 + np.cos(y / 7.0 - k) * 2.0) for k in range(channels)]
    img = np.stack(planes, axis=-1).astype(np.float32)
    img += rng.normal(0.0, 0.01, img.shape).astype(np.float32)
    img[0, 0, 0] = -2.5
    return img


def write(path, pixels, fmt, compression, origin=(0, 0), tile=None, names=None, full=None, attributes=()):
    height, width, channels = pixels.shape
    layout = oiio.ImageSpec(width, height, channels, fmt)
    layout.x, layout.y = origin
    if full:
        layout.full_x, layout.full_y, layout.full_width, layout.full_height = full
    if names:
        layout.channelnames = names
    if tile:
        layout.tile_width, layout.tile_height = tile, tile
    layout.attribute("compression", compression)
    for name, value in attributes:
        layout.attribute(name, value)
    out = oiio.ImageOutput.create(path)
    if not out.open(path, layout):
        raise RuntimeError(oiio.geterror())
    if not out.write_image(pixels):
        raise RuntimeError(out.geterror())
    out.close()


def library_rgb(reference, path):
    """The linked library's RGBA reading of the file: H x W x 3 floats."""
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "read.rgba")
        subprocess.run([reference, path, "", out], check=True)
        with open(out, "rb") as f:
            data = f.read()
    height, width = struct.unpack_from("<ii", data)
    return np.frombuffer(data, "<f4", offset=8).reshape(height, width, 4)[:, :, :3]


def expected_rgb(path, reference):
    """The file's colour as a reader other than ours sees it, rounded to half;
    float samples beyond the largest half as the linked library converts
    them (3.1 makes each an infinity, 65519 too; 3.4 rounds it, 65519 to
    65504)."""
    inp = oiio.ImageInput.open(path)
    layout = inp.spec()
    data = inp.read_image(format=oiio.FLOAT)
    inp.close()
    names = list(layout.channelnames)
    if "R" in names:
        rgb = np.stack([data[:, :, names.index(c)] for c in "RGB"], axis=-1)
    else:
        rgb = np.repeat(data[:, :, names.index("Y"):names.index("Y") + 1], 3, axis=-1)
    with np.errstate(over="ignore"):
        rounded = rgb.astype(np.float16).astype(np.float64)
    if layout.format == oiio.FLOAT:
        big = np.isfinite(rgb) & (np.abs(rgb) > 65504.0)
        rounded = np.where(big, library_rgb(reference, path), rounded)
    return rounded


def yc_to_rgb(path):
    """R = (RY + 1) Y, B = (BY + 1) Y, G from Y with Rec. 709's weights, in
    single precision, rounded to half."""
    inp = oiio.ImageInput.open(path)
    names = list(inp.spec().channelnames)
    data = inp.read_image(format=oiio.HALF).astype(np.float32)
    inp.close()
    y, ry, by = (data[:, :, names.index(c)] for c in ("Y", "RY", "BY"))
    w = np.array([0.2126, 0.7152, 0.0722], np.float32)
    r = (ry + np.float32(1)) * y
    b = (by + np.float32(1)) * y
    g = (y - r * w[0] - b * w[2]) / w[1]
    return np.stack([r, g, b], axis=-1).astype(np.float16).astype(np.float64)


def patch(path, old, new):
    with open(path, "rb") as f:
        data = f.read()
    assert len(old) == len(new) and data.count(old) == 1
    with open(path, "wb") as f:
        f.write(data.replace(old, new))


def save_expected(path, rgb):
    # Column-major H x W x 3, as the host holds it.
    np.asfortranarray(rgb).ravel(order="F").astype("<f8").tofile(path)


def main(outdir, reference):
    os.makedirs(outdir, exist_ok=True)
    rgb = scene(23, 37, 3, 1)
    cases = {
        # name: (pixels, format, compression, extra arguments)
        "zip": (rgb, oiio.HALF, "zip", {}),
        "piz": (rgb, oiio.HALF, "piz", {}),
        "pxr24": (rgb, oiio.FLOAT, "pxr24", {}),
        "b44": (rgb, oiio.HALF, "b44", {}),
        "dwaa": (rgb, oiio.HALF, "dwaa", {}),
        "none": (rgb, oiio.HALF, "none", {}),
        "tiled": (rgb, oiio.HALF, "zip", {"tile": 16}),
        "window": (scene(3, 5, 3, 2), oiio.HALF, "zip", {"origin": (10, 20), "full": (0, 0, 30, 30)}),
        "negative_window": (rgb, oiio.HALF, "piz", {"origin": (-7, -4), "full": (0, 0, 8, 8)}),
        "tiled_window": (rgb, oiio.HALF, "piz", {"origin": (3, 5), "tile": 8}),
        "one_pixel": (scene(1, 1, 3, 3), oiio.HALF, "zip", {}),
        "alpha": (np.concatenate([rgb, np.full(rgb.shape[:2] + (1,), 0.25, np.float32)], axis=-1), oiio.HALF,
                  "zip", {"names": ["R", "G", "B", "A"]}),
        "luminance": (scene(9, 11, 1, 4), oiio.HALF, "zip", {"names": ["Y"]}),
        # Colour beside a luminance of its own: R, G, B are the colour.
        "rgb_and_y": (scene(7, 9, 4, 10), oiio.HALF, "zip", {"names": ["R", "G", "B", "Y"]}),
    }
    extreme = np.array([[[1e6, -1e6, 65504], [65519, 65520, 70000], [np.nan, np.inf, -np.inf],
                         [1e-8, -0.0, 6.1e-5]]], np.float32)
    cases["float_extremes"] = (extreme, oiio.FLOAT, "zip", {})
    cases["float_uncompressed"] = (rgb * 100.0, oiio.FLOAT, "none", {})
    for name, (pixels, fmt, compression, extra) in cases.items():
        path = os.path.join(outdir, name + ".exr")
        write(path, pixels, fmt, compression, **extra)
        save_expected(os.path.join(outdir, name + ".expected"), expected_rgb(path, reference))

    # Files with no colour channel at all, and a partial one.
    write(os.path.join(outdir, "depth_only.exr"), scene(4, 4, 1, 5), oiio.FLOAT, "zip", names=["Z"])
    write(os.path.join(outdir, "layered_only.exr"), scene(4, 4, 3, 6), oiio.HALF, "zip",
          names=["diffuse.R", "diffuse.G", "diffuse.B"])
    write(os.path.join(outdir, "green_only.exr"), scene(4, 4, 1, 7), oiio.HALF, "zip", names=["G"])
    # Channel names that would drive a terminal, and one that is not UTF-8
    # (written as "Zab", then patched in place to the same length).
    write(os.path.join(outdir, "hostile_names.exr"), scene(4, 4, 2, 8), oiio.HALF, "zip",
          names=["Z\x1b[2J\x1b]0;owned\x07", "Zab"])
    patch(os.path.join(outdir, "hostile_names.exr"), b"Zab\0", b"Z\xc3(\0")
    # Luminance and chroma at full resolution, as OpenImageIO writes them
    # (OpenEXR's own writer subsamples chroma 2 x 2). The expected colour is
    # the library's conversion with the default (Rec. 709) primaries.
    yc = scene(6, 10, 3, 9)
    yc[:, :, 1:] = yc[:, :, 1:] / yc[:, :, 1:].max() - 0.5
    yc[0, 0, 1:] = 0.0  # no chroma: a gray pixel
    write(os.path.join(outdir, "yc_full.exr"), yc, oiio.HALF, "zip", names=["Y", "RY", "BY"])
    save_expected(os.path.join(outdir, "yc_full.expected"), yc_to_rgb(os.path.join(outdir, "yc_full.exr")))
    # Vectors, which are no colour: normals beside colour, and a position
    # alone.
    write(os.path.join(outdir, "normals.exr"), scene(5, 6, 6, 11), oiio.HALF, "zip",
          names=["R", "G", "B", "ViewLayer.Normal.X", "ViewLayer.Normal.Y", "ViewLayer.Normal.Z"])
    write(os.path.join(outdir, "position.exr"), scene(5, 6, 3, 12), oiio.FLOAT, "zip", names=["X", "Y", "Z"])
    # Standard attribute names under another type than their own, as
    # OpenImageIO writes a deepImageState and an envmap given as numbers.
    write(os.path.join(outdir, "standard_names_other_types.exr"), scene(3, 4, 1, 13), oiio.HALF, "zip", names=["Z"],
          attributes=[("deepImageState", 1), ("envmap", 1)])
    # Same R, G, B as alpha.exr but no A.
    write(os.path.join(outdir, "no_alpha.exr"), rgb, oiio.HALF, "zip")
    # Flat images compress best of all: the decode bounds must let them in.
    for compression in ("zip", "piz", "rle", "dwaa", "dwab", "b44"):
        write(os.path.join(outdir, f"flat_{compression}.exr"), np.full((512, 8192, 3), 0.25, np.float32),
              oiio.HALF, compression)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
