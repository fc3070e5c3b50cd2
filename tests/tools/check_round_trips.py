#!/usr/bin/python3
"""Writes files back from halfinfo and halfload alone (every halfinfo field
given to halfsave as the option of its name, each level read with
halfload's 'Level', tests/octave/rewrite_file.m)
and judges each copy by readers we did not write: exrheader for every
part's attributes with their types and values (see compared), OpenImageIO
for every part, mip level and channel at its own
precision, and OpenEXR's own readers (part_reference) where OpenImageIO
reads nothing: sampled channels and rip map levels. Bit for bit, lossy
compressions within a tolerance. The fixtures: the renders (named parts
and views, off-origin windows, a decreasing line order, luminance-chroma,
float and uint channels, deep parts that are left out), one file for each
compression, and mip and rip maps that exrmaketiled made.

Usage: check_round_trips.py OCTAVE MEXDIR OCTAVEDIR WORKDIR RENDERDIR PARTREF
"""
import os
import re
import shutil
import subprocess
import sys

import numpy as np
import OpenImageIO as oiio
from checker_cli import run_octave

COMPRESSIONS = ["none", "rle", "zips", "zip", "piz", "pxr24", "b44", "b44a", "dwaa", "dwab"]
# DWA levels, which OpenImageIO writes as the dwaCompressionLevel attribute
DWA_LEVELS = ["dwaa:100", "dwab:250"]
LOSSY = {"b44", "b44a", "dwaa", "dwab"} | set(DWA_LEVELS)
# exrmaketiled's levels: mode flag, rounding flag, tile size, compression
TILED = [
    ("mip_down", "-m", "-d", (16, 16), "zip"),
    ("mip_up", "-m", "-u", (8, 8), "piz"),
    ("rip_up", "-r", "-u", (8, 8), "none"),
    ("rip_down", "-r", "-d", (16, 8), "rle"),
    ("one_level", "-o", "-d", (32, 16), "dwab"),
]
LAYOUT = ["channels", "compression", "dataWindow", "displayWindow", "lineOrder", "pixelAspectRatio",
          "screenWindowCenter", "screenWindowWidth", "tiles", "name", "multiView", "dwaCompressionLevel"]


def write_fixture(path, compression):
    """23 x 31 pixels off the origin: half R, G, B, A, a float Z beyond
    half's range and a uint id above 2^24, a view of its own."""
    height, width = 23, 31
    header = oiio.ImageSpec(width, height, 6, oiio.DOUBLE)
    header.channelnames = ("R", "G", "B", "A", "Z", "id")
    header.channelformats = (oiio.HALF, oiio.HALF, oiio.HALF, oiio.HALF, oiio.FLOAT, oiio.UINT)
    header.x, header.y = -5, 7
    header.full_x, header.full_y, header.full_width, header.full_height = 0, 0, 40, 36
    header.attribute("compression", compression)
    header.attribute("PixelAspectRatio", 1.5)
    header.attribute("screenWindowWidth", 2.5)
    header.attribute("openexr:lineOrder", "decreasingY" if compression == "piz" else "increasingY")
    y, x = np.mgrid[0:height, 0:width].astype(np.float64)
    smooth = np.sin(x / 7.0) * np.cos(y / 5.0) + 1.5
    noise = np.random.default_rng(len(compression)).random((height, width))
    colour = smooth if compression in LOSSY else smooth + noise
    pixels = np.zeros((height, width, 6), np.float64)
    for k in range(4):
        pixels[:, :, k] = np.float16(colour * (k + 1) / 2)
    pixels[:, :, 4] = np.float32(colour * 1e5)
    pixels[:, :, 5] = x * 997 + y * 2 ** 20  # whole numbers that double carries exactly
    buf = oiio.ImageBuf(header)
    buf.set_pixels(oiio.ROI(), pixels)
    if not buf.write(path):
        raise RuntimeError(buf.geterror())


def make_fixtures(work, render):
    files = []
    for c in COMPRESSIONS + DWA_LEVELS:
        path = os.path.join(work, f"compress_{c.replace(':', '_')}.exr")
        write_fixture(path, c)
        files.append(path)
    source = files[COMPRESSIONS.index("zip")]
    for name, mode, rounding, (tx, ty), compression in TILED:
        path = os.path.join(work, name + ".exr")
        subprocess.run(["exrmaketiled", mode, rounding, "-t", str(tx), str(ty), "-z", compression, source, path],
                       check=True, stdout=subprocess.DEVNULL)
        files.append(path)
    for name in ["render_parts.exr", "views.exr", "channels.exr"]:
        shutil.copy(os.path.join(render, name), work)
        files.append(os.path.join(work, name))
    return files


def header_parts(path):
    """exrheader's text of each part: attribute name -> its lines."""
    text = subprocess.run(["exrheader", path], check=True, capture_output=True, text=True).stdout
    parts, current, name = [], {}, None
    for line in text.splitlines():
        if re.match(r"^ part \d+:", line):
            current = {}
            parts.append(current)
            continue
        m = re.match(r"^(\S.*?) \(type \w+\)", line)  # names may hold spaces and dots
        if m:
            if not parts:
                parts.append(current)
            name = m.group(1)
            current[name] = [line]
        elif name and line.startswith(" "):
            current[name].append(line)
    return parts


def oiio_planes(path, part, level, names, formats):
    """Each channel at its own precision, as bits."""
    inp = oiio.ImageInput.open(path)
    planes = []
    for k in range(len(names)):
        kind = {"half": "half", "float": "float", "uint": "uint"}[str(formats[k])]
        a = inp.read_image(part, level, k, k + 1, kind)
        if a is None:
            raise RuntimeError(f"{path} part {part} level {level}: {inp.geterror()}")
        planes.append(np.asarray(a))
    inp.close()
    return planes


def reference_levels(partref, path, part, prefix):
    for f in os.listdir(os.path.dirname(prefix)):
        if f.startswith(os.path.basename(prefix) + "."):
            os.remove(os.path.join(os.path.dirname(prefix), f))
    # A sanitized build links its own runtime into part_reference: the
    # one preloaded for the host must stay out of it.
    env = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
    subprocess.run([partref, path, str(part), prefix], check=True, env=env)
    folder, base = os.path.split(prefix)
    return {f[len(base):]: np.fromfile(os.path.join(folder, f), "<f8") for f in sorted(os.listdir(folder))
            if f.startswith(base + ".") and f.endswith(".raw")}


def same(a, b, lossy):
    if a.shape != b.shape:
        return False
    if not lossy:
        return a.tobytes() == b.tobytes()
    a, b = a.astype(np.float64), b.astype(np.float64)
    return bool(np.all(np.abs(a - b) <= 0.02 * np.maximum(1, np.abs(a))))


def deep_samples(path, part):
    inp = oiio.ImageInput.open(path)
    d = inp.read_native_deep_image(part, 0)
    inp.close()
    return [[d.deep_value(px, c, k) for c in range(d.channels) for k in range(d.samples(px))]
            for px in range(d.pixels)]


def compare_part(original, p, copy, q, work, partref, header):
    """Part p of original against part q of copy, every level and channel."""
    if '"deep' in "".join(header.get("type", [])):
        same_deep = deep_samples(original, p) == deep_samples(copy, q)
        return [] if same_deep else [f"{copy} part {q}: deep samples differ from part {p} of {original}"]
    faults = []
    lossy = any(c in "".join(header["compression"]) for c in ["b44", "dwa"])
    sampled = any("sampling 1 1" not in line for line in header["channels"][1:])
    if sampled or "rip-map" in "".join(header.get("tiles", [])):
        a = reference_levels(partref, original, p, os.path.join(work, "ref_want"))
        b = reference_levels(partref, copy, q, os.path.join(work, "ref_got"))
        if sorted(a) != sorted(b):
            faults.append(f"{copy} part {q}: levels {sorted(b)} for {sorted(a)}")
        for f in sorted(set(a) & set(b)):
            if not same(a[f], b[f], lossy):
                faults.append(f"{copy} part {q}: level {f} differs from the original's")
        return faults
    inp = oiio.ImageInput.open(original)
    inp.seek_subimage(p, 0)
    layout = inp.spec()
    levels = 0
    while inp.seek_subimage(p, levels):
        levels += 1
    inp.close()
    names, formats = list(layout.channelnames), list(layout.channelformats) or [layout.format] * layout.nchannels
    for m in range(levels):
        for name, x, y in zip(names, oiio_planes(original, p, m, names, formats),
                              oiio_planes(copy, q, m, names, formats)):
            if not same(x, y, lossy):
                faults.append(f"{copy} part {q} level {m} channel {name} differs from the original's")
    return faults


def compared(want, got, single):
    """The attributes a copy must hold as the original does, every one with
    its type and value as exrheader prints it and under its own name (the
    rewrite gives halfinfo's AttributeNames), but: the copy names its type
    where a single-part original may not, and the library writes a
    single-part file's chunkCount by its own rules."""
    names = set(want) | {n for n in got if n != "type"}
    if single:
        names.discard("chunkCount")
    return sorted(names)


def compare(original, copy, work, partref):
    """A file written back: its flat parts, in order, with their layout."""
    faults = []
    want, got = header_parts(original), header_parts(copy)
    flat = [p for p, h in enumerate(want) if '"deep' not in "".join(h.get("type", []))]
    if len(got) != len(flat):
        return [f"{copy}: {len(got)} parts for the {len(flat)} flat parts of the original"]
    for q, p in enumerate(flat):
        for attr in compared(want[p], got[q], single=len(want) == 1):
            if want[p].get(attr) != got[q].get(attr):
                faults.append(f"{copy} part {q}: {attr} {got[q].get(attr)} for {want[p].get(attr)}")
        faults += compare_part(original, p, copy, q, work, partref, want[p])
    return faults


# Appends: (file made, [(source file, its part) for each part in order]).
# appended.exr is render_parts.exr (flat, tiled and deep parts) with a part
# added; levels.exr a mip map, a rip map appended to it, and a part after
# both, so that the tiled parts' chunks are copied once and twice.
def append_script(work):
    render = os.path.join(work, "render_parts.exr")
    mip, rip = (os.path.join(work, n + ".exr") for n in ("mip_down", "rip_up"))
    shutil.copy(render, os.path.join(work, "appended.exr"))
    extra = "'Channels', 'Z', 'PixelType', 'float', 'Tiles', [8 8], 'PartName', 'extra', 'DisplayWindow', shared"
    script = (f"depth = halfload('{render}', 'Part', 'depth_left', 'Channels', 'Z');"
              f" shared = halfinfo('{render}')(1).DisplayWindow;"
              f" halfsave(depth, 'appended.exr', {extra}, 'Append', true); halfsave(depth, 'extra.exr', {extra});"
              f" rewrite_file('{mip}', 'levels.exr', 'mip', false);"
              f" rewrite_file('{rip}', 'levels.exr', 'rip', true);"
              f" halfsave(depth, 'levels.exr', 'Channels', 'Z', 'PixelType', 'float', 'PartName', 'flat', 'Append', true);")
    appended = [(render, p) for p in range(6)] + [(os.path.join(work, "extra.exr"), 0)]
    levels = [(mip, 0), (rip, 0)]
    return script, [(os.path.join(work, "appended.exr"), appended), (os.path.join(work, "levels.exr"), levels)]


def compare_appends(appends, work, partref):
    faults = []
    for path, sources in appends:
        got = header_parts(path)
        if len(got) < len(sources):
            faults.append(f"{path}: {len(got)} parts for {len(sources)}")
            continue
        for q, (source, p) in enumerate(sources):
            want = header_parts(source)[p]
            for attr in [a for a in LAYOUT if a != "name"]:
                if want.get(attr) != got[q].get(attr):
                    faults.append(f"{path} part {q}: {attr} {got[q].get(attr)} for {want.get(attr)}")
            faults += compare_part(source, p, path, q, work, partref, want)
    return faults


def main():
    octave, mexdir, octavedir, work, render, partref = sys.argv[1:7]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    files = make_fixtures(work, render)
    lines = [f"addpath('{mexdir}'); addpath('{octavedir}'); failed = 0;"]
    for path in files:
        lines.append(f"try; rewrite_file('{path}', '{path}.copy.exr');"
                     f" catch e; failed = 1; disp(['{os.path.basename(path)}: ' e.message]); end;")
    script, appends = append_script(work)
    lines.append(f"try; {script} catch e; failed = 1; disp(['appends: ' e.message]); end;")
    lines.append("exit(failed);")
    run = run_octave(octave, " ".join(lines), cwd=work, check=False)
    faults = [] if run.returncode == 0 else ["the rewrite failed (above)"]
    for path in files:
        if os.path.exists(path + ".copy.exr"):
            faults += compare(path, path + ".copy.exr", work, partref)
    faults += compare_appends(appends, work, partref)
    for f in faults:
        print("FAIL", f)
    print(f"{len(files)} files written back, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
