#!/usr/bin/python3
"""Judges halfload(name, 'Deep', 'samples', ...) by OpenImageIO's deep
reader (ImageInput.read_native_deep_image): every pixel's count, and every
sample of every channel asked for, in the host's column-major pixel order
and each pixel's stored order, as the doubles (or singles, or uints) they
are, NaN and the sign of zero included. Over every deep part of the render
fixtures and the seeds, and over deep scan-line and deep tiled files that
OpenImageIO writes itself, with 'Channels', 'Region', 'Class' and
'Threads'.

Every whole part read so is also held to OpenEXR's own deep reader,
deep_reference, which reads the part in one call.

Usage: check_deep_samples.py OCTAVE MEXDIR WORKDIR RENDERDIR SEEDDIR DEEP_REFERENCE
"""
import os
import struct
import subprocess
import sys

import numpy as np
import OpenImageIO as oiio
from checker_cli import run_octave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_damaged_files import Layout  # noqa: E402


def write_oiio_deep(path, tiled, compression, width=37, height=21, most=4, seed=None):
    """A deep file of OpenImageIO's: 0 to most samples a pixel, a half, a
    float and a uint channel, a data window off the origin, values with NaN,
    negative zero and halves beyond the singles' round numbers."""
    image_spec = oiio.ImageSpec(width, height, 4, oiio.HALF)
    image_spec.channelnames = ("R", "A", "Z", "id")
    image_spec.channelformats = (oiio.HALF, oiio.HALF, oiio.FLOAT, oiio.UINT)
    image_spec.x, image_spec.y = -5, 3
    image_spec.deep = True
    image_spec.attribute("compression", compression)
    if tiled:
        image_spec.tile_width, image_spec.tile_height = 16, 8
    deep = oiio.DeepData()
    deep.init(image_spec)
    rng = np.random.default_rng(7 + tiled if seed is None else seed)
    counts = rng.integers(0, most + 1, width * height)
    values = rng.random((int(counts.sum()), 4))
    specials = [float("nan"), -0.0, 65504.0, 6.0e-8, 1.0 / 3.0]
    at = 0
    for pixel in range(width * height):
        count = int(counts[pixel])
        deep.set_samples(pixel, count)
        for s in range(count):
            v = values[at]
            at += 1
            r = specials[(pixel + s) % len(specials)] if (pixel * 7 + s) % 11 == 0 else float(v[0] * 4 - 2)
            deep.set_deep_value(pixel, 0, s, r)
            # Some samples are opaque, behind which compositing stops.
            deep.set_deep_value(pixel, 1, s, 1.0 if (pixel + s) % 13 == 0 else float(v[1]))
            deep.set_deep_value(pixel, 2, s, float(v[2] * 1e6 + 1e-7))
            deep.set_deep_value_uint(pixel, 3, s, int(v[3] * 2**32))
    out = oiio.ImageOutput.create(path)
    if not out.open(path, image_spec) or not out.write_deep_image(deep):
        raise RuntimeError(f"OpenImageIO cannot write {path}: {out.geterror()}")
    out.close()


def refuses_grown_count_tables():
    """Whether the linked OpenEXR (3.3.0 to 3.4.13) refuses a ZIP sample
    count table compressed to more bytes than its counts, as
    common/release_gates.h says."""
    linked = tuple(int(v) for v in os.environ["HALFEXR_OPENEXR_VERSION"].split("."))
    return (3, 3, 0) <= linked < (3, 4, 14)


class Unreadable(RuntimeError):
    pass


def short_stored_count_tables(path, part):
    """The deep tiles of a part whose sample count table is stored
    uncompressed at the tile's own size, shorter than a whole tile's. From
    3.3 OpenEXR's writer stores a table that compression does not shrink
    so; the C++ reader of 3.1 and 3.2 takes any table shorter than a whole
    tile's for compressed, and fails to decompress it (so does OpenImageIO
    on such a release). Debian's OpenImageIO is built with 3.1."""
    layout = Layout(open(path, "rb").read())
    header = layout.headers[part - 1]
    if layout.kinds[part - 1] != "deeptile":
        return 0
    x0, y0, x1, y1 = struct.unpack("<4i", header.attributes["dataWindow"].value)
    tile_w, tile_h, mode = struct.unpack("<IIB", header.attributes["tiles"].value)
    up = (mode >> 4) & 1

    def level(full, lv):
        size = full / 2 ** lv
        return max(1, int(np.ceil(size) if up else np.floor(size)))

    short = 0
    for chunk in range(layout.tables[part - 1][1]):
        fields, _, _ = layout.leader(part - 1, chunk)
        tx, ty, lx, ly = (layout.read(fields[n]) for n in ("tile-x", "tile-y", "level-x", "level-y"))
        w = min(tile_w, level(x1 - x0 + 1, lx) - tx * tile_w)
        h = min(tile_h, level(y1 - y0 + 1, ly) - ty * tile_h)
        stored = layout.read(fields["count-table-size"])
        short += stored == 4 * w * h < 4 * tile_w * tile_h
    return short


def oiio_samples(path, part, channels, region, as_class):
    """Counts (H x W) and each channel's samples in column-major pixel
    order, as OpenImageIO reads them."""
    inp = oiio.ImageInput.open(path)
    if inp is None or not inp.seek_subimage(part - 1, 0):
        raise RuntimeError(f"OpenImageIO cannot open part {part} of {path}")
    image_spec = inp.spec()
    deep = inp.read_native_deep_image(part - 1, 0)
    error = inp.geterror()
    inp.close()
    if deep is None:
        raise Unreadable(f"OpenImageIO cannot read the deep part {part} of {path}: {error}")
    names = list(image_spec.channelnames)
    if channels is None:
        channels = file_order(path, part)
    x0, y0, x1, y1 = region or (image_spec.x, image_spec.y, image_spec.x + image_spec.width - 1, image_spec.y + image_spec.height - 1)
    counts = np.zeros((y1 - y0 + 1, x1 - x0 + 1), np.float64)
    columns = [[] for _ in channels]
    for x in range(x0, x1 + 1):
        for y in range(y0, y1 + 1):
            if not (image_spec.x <= x < image_spec.x + image_spec.width and image_spec.y <= y < image_spec.y + image_spec.height):
                continue
            pixel = (y - image_spec.y) * image_spec.width + (x - image_spec.x)
            n = deep.samples(pixel)
            counts[y - y0, x - x0] = n
            for k, c in enumerate(channels):
                at = names.index(c)
                uint = image_spec.channelformat(at) == oiio.TypeDesc("uint")
                for s in range(n):
                    if uint:
                        v = float(deep.deep_value_uint(pixel, at, s))
                        columns[k].append(float(np.float32(v)) if as_class == "single" else v)
                    else:
                        columns[k].append(float(deep.deep_value(pixel, at, s)))
    return channels, counts, [np.array(c, np.float64) for c in columns]


def file_order(path, part):
    """The channel names in the order the file stores them, by exrheader
    (OpenImageIO puts R, G, B, A first)."""
    text = subprocess.run(["exrheader", path], capture_output=True, text=True, check=True).stdout
    lists, inside = [], False
    for line in text.splitlines():
        if "channels (type chlist)" in line:
            lists.append([])
            inside = True
        elif inside and line.startswith("    "):
            lists[-1].append(line.strip().rsplit(", ", 2)[0])
        else:
            inside = False
    names = lists[part - 1]
    return names


def library_samples(tool, path, part, workdir):
    """What deep_reference reads: names, counts (H x W) and each channel's
    samples in column-major pixel order."""
    out = os.path.join(workdir, "reference.raw")
    # The sanitizer build preloads its runtime for the host, which the
    # reference links itself.
    env = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
    subprocess.run([tool, path, str(part), out], check=True, env=env)
    raw = open(out, "rb").read()
    height, width, count = np.frombuffer(raw, "<i4", 3)
    at = 12
    counts = np.frombuffer(raw, "<u4", height * width, at).reshape(height, width)
    at += 4 * height * width
    first = np.concatenate([[0], np.cumsum(counts.ravel().astype(np.int64))])
    # The samples of pixel after pixel in column-major order.
    order = np.concatenate([np.arange(first[p], first[p + 1]) for p in
                            np.arange(height * width).reshape(height, width).ravel(order="F")] + [np.zeros(0, int)])
    names, columns = [], []
    for _ in range(count):
        length = int(np.frombuffer(raw, "<i4", 1, at)[0])
        names.append(raw[at + 4:at + 4 + length].decode())
        at += 4 + length
        samples = np.frombuffer(raw, "<f8", int(first[-1]), at)
        at += 8 * int(first[-1])
        columns.append(samples[order])
    return names, counts.astype(np.float64), columns


def octave_value(value):
    if value is None:
        return None
    if isinstance(value, str):
        return "'" + value + "'"
    if isinstance(value, int):
        return str(value)
    if isinstance(value, tuple):
        return "[" + " ".join(str(v) for v in value) + "]"
    return "{" + ", ".join("'" + v + "'" for v in value) + "}"


def read_with_halfload(octave, mexdir, workdir, cases):
    lines = [f"addpath('{mexdir}');"]
    for k, (path, part, channels, region, as_class, threads) in enumerate(cases):
        options = f"'Deep', 'samples', 'Part', {part}, 'Class', '{as_class}', 'Threads', {threads}"
        if channels is not None:
            options += f", 'Channels', {octave_value(channels)}"
        if region is not None:
            options += f", 'Region', {octave_value(region)}"
        lines.append(
            f"s = halfload('{path}', {options});"
            f" f = fopen('case{k}.raw', 'w', 'ieee-le'); fwrite(f, [size(s.Counts), numel(s.Names)], 'double');"
            f" fwrite(f, double(s.Counts), 'double');"
            f" for c = 1:numel(s.Names), fwrite(f, [numel(s.Names{{c}}), double(s.Names{{c}})], 'double');"
            f" assert(strcmp(class(s.Samples{{c}}), '{as_class}') && iscolumn(s.Samples{{c}}) &&"
            f" isa(s.Counts, 'uint32'));"
            f" fwrite(f, numel(s.Samples{{c}}), 'double'); fwrite(f, double(s.Samples{{c}}), 'double'); end;"
            f" fclose(f);")
    run_octave(octave, " ".join(lines), cwd=workdir)


def parse_raw(path):
    raw = np.fromfile(path, "<f8")
    height, width, count = (int(v) for v in raw[:3])
    at = 3
    counts = raw[at:at + height * width].reshape((height, width), order="F")
    at += height * width
    names, columns = [], []
    for _ in range(count):
        n = int(raw[at])
        names.append("".join(chr(int(v)) for v in raw[at + 1:at + 1 + n]))
        at += 1 + n
        m = int(raw[at])
        columns.append(raw[at + 1:at + 1 + m])
        at += 1 + m
    return names, counts, columns


def write_with_halfsave(octave, mexdir, workdir, made):
    """Deep parts that halfsave writes from halfload's samples, each of
    which must read back as the same struct: scan lines and tiles, each
    compression OpenEXR allows for deep data, half, float and uint, a data
    window off the origin, both line orders, several strips, appends."""
    path = os.path.join(workdir, "written.exr")
    types = "'PixelType', {'half', 'half', 'float', 'uint'}"
    writes = [
        (made["oiio_lines.exr"], f"{types}, 'DataWindow', [-5 3 31 23], 'Compression', 'rle', 'PartName', 'lines'"),
        (made["oiio_tiles.exr"], f"{types}, 'Tiles', [8 4], 'Compression', 'zips', 'PartName', 'tiles', "
                                 "'LineOrder', 'decreasingY'"),
        (made["oiio_wide_lines.exr"], f"{types}, 'Tiles', [64 16], 'Compression', 'none', 'PartName', 'wide_tiles'"),
        (made["oiio_wide_tiles.exr"], f"{types}, 'Compression', 'zips', 'PartName', 'wide_lines', "
                                      "'LineOrder', 'decreasingY', 'DataWindow', [10 -20 2509 129]"),
    ]
    lines = [f"addpath('{mexdir}');"]
    for k, (source, options) in enumerate(writes):
        append = ", 'Append', true" if k else ""
        lines.append(f"s = halfload('{source}', 'Deep', 'samples'); halfsave(s, '{path}', {options}{append});"
                     f" if ~isequaln(halfload('{path}', 'Deep', 'samples', 'Part', {k + 1}), s), exit(1); end;")
    run_octave(octave, " ".join(lines), cwd=workdir)
    print("ok    halfsave's deep parts read back as the samples written")
    return path


def composites_agree(octave, mexdir, workdir):
    """The same samples in deep tiles and in deep scan lines, which the
    library composites itself, give the same composite bit for bit: colour
    and alpha, R and A by name, of the whole window and of a region."""
    lines, tiles = os.path.join(workdir, "pair_lines.exr"), os.path.join(workdir, "pair_tiles.exr")
    write_oiio_deep(lines, False, "zips", 300, 90, 6, seed=3)
    write_oiio_deep(tiles, True, "zip", 300, 90, 6, seed=3)
    reads = [("", "colour"), (", 'Channels', {'R', 'A'}, 'Class', 'single'", "R and A by name"),
             (", 'Region', [-20 10 150 200], 'Threads', 4", "a region")]
    failed = 0
    for options, what in reads:
        script = (f"addpath('{mexdir}'); [a, alpha] = halfload('{lines}'{options});"
                  f" [b, beta] = halfload('{tiles}'{options});"
                  f" if ~isequaln(a, b) || ~isequaln(alpha, beta) || nnz(a) == 0, exit(1); end")
        if "Channels" in options:
            script = script.replace("[a, alpha]", "a").replace("[b, beta]", "b").replace(
                " || ~isequaln(alpha, beta)", "")
        ok = run_octave(octave, script, cwd=workdir, check=False).returncode == 0
        print(("ok    " if ok else "FAIL  ") + f"deep tiles composite as the same samples in scan lines: {what}")
        failed += not ok
    return failed


def nan_bits(halves, wide):
    """The bits of each half's single (wide False) or double: numpy's
    values, and a NaN by its bits, its sign and payload in place, signaling
    or quiet, as every load moves a NaN (numpy's own conversion may go
    through the hardware, which quiets a signaling NaN)."""
    halves = halves.astype(np.uint64)
    kind, bits, exponent, shift = (np.float64, np.uint64, 0x7ff, 42) if wide else (np.float32, np.uint32, 0xff, 13)
    out = halves.astype(np.uint16).view(np.float16).astype(kind).view(bits).astype(np.uint64)
    nan = ((halves >> np.uint64(10)) & np.uint64(31) == 31) & (halves & np.uint64(0x3ff) != 0)
    top = np.uint64(63 if wide else 31)
    out[nan] = ((halves[nan] >> np.uint64(15)) << top) | (np.uint64(exponent) << (top - np.uint64(11 if wide else 8))) \
        | ((halves[nan] & np.uint64(0x3ff)) << np.uint64(shift))
    return out


def every_half(octave, mexdir, workdir):
    """Every half bit pattern, subnormals and NaN payloads among them,
    saved from doubles into a half and a float channel and from singles
    into a half channel, read back as doubles and as singles, bit for bit:
    one sample a pixel, and all of them in one pixel of 8 copies, a row of
    more samples than a read buffers, which is decoded in place; scan lines
    and tiles, on no threads and on 5."""
    halves = np.arange(65536, dtype=np.uint64)
    doubles, singles = nan_bits(halves, True), nan_bits(halves, False)
    doubles.astype("<u8").tofile(os.path.join(workdir, "halves.double"))
    singles.astype("<u4").tofile(os.path.join(workdir, "halves.single"))
    script = (f"addpath('{mexdir}'); f = fopen('halves.double'); d = typecast(fread(f, Inf, 'uint64=>uint64'), 'double');"
              " fclose(f); f = fopen('halves.single'); s = typecast(fread(f, Inf, 'uint32=>uint32'), 'single'); fclose(f);"
              " out = fopen('halves.read', 'w');"
              " for copies = [1 8], if copies == 1, counts = ones(256, 256, 'uint32'); else counts = uint32([0 65536 * 8]); end;"
              " p = struct('Counts', counts, 'Names', {{'F', 'H', 'S'}}, 'Samples', {{repmat(d, copies, 1),"
              " repmat(d, copies, 1), repmat(s, copies, 1)}});"
              " for tiles = {{}, {'Tiles', [16 2]}}, halfsave(p, 'halves.exr', 'PixelType', {'float', 'half', 'half'},"
              " 'DataWindow', [-3 -7 size(counts, 2) - 4, size(counts, 1) - 8], tiles{1}{:});"
              " for threads = [0 5], r = halfload('halves.exr', 'Deep', 'samples', 'Threads', threads);"
              " q = halfload('halves.exr', 'Deep', 'samples', 'Threads', threads, 'Class', 'single');"
              " for c = 1:3, fwrite(out, typecast(r.Samples{c}(1:65536), 'uint64'), 'uint64');"
              " fwrite(out, typecast(q.Samples{c}(1:65536), 'uint32'), 'uint32'); end; end; end; end; fclose(out);")
    run_octave(octave, script, cwd=workdir)
    raw, at, failed = open(os.path.join(workdir, "halves.read"), "rb").read(), 0, 0
    for layout in ("one sample a pixel", "in one pixel"):
        for storage in ("scan lines", "tiles"):
            for threads in (0, 5):
                for channel in ("F", "H", "S"):
                    for wide, want in ((True, doubles), (False, singles)):
                        size = 8 if wide else 4
                        got = np.frombuffer(raw, f"<u{size}", 65536, at).astype(np.uint64)
                        at += size * 65536
                        bad = np.flatnonzero(got != want)
                        failed += bool(bad.size)
                        if bad.size:
                            print(f"FAIL  every half, {layout}, {storage}, threads {threads}, channel {channel} as "
                                  f"{'double' if wide else 'single'}: half {int(bad[0]):#06x} read as "
                                  f"{int(got[bad[0]]):#x}, want {int(want[bad[0]]):#x} ({bad.size} differ)")
    print(("FAIL  " if failed else "ok    ") + "every half bit pattern reads back to its bits through every channel type")
    return failed


def same(got, want):
    if got.shape != want.shape:
        return False
    return bool((((got == want) & (np.signbit(got) == np.signbit(want))) | (np.isnan(got) & np.isnan(want))).all())


def main(octave, mexdir, workdir, render, seeds, deep_reference):
    os.makedirs(workdir, exist_ok=True)
    made = {}
    # The wide ones take several strips of the reader's.
    for name, tiled, compression, size in [("oiio_lines.exr", False, "zips", (37, 21, 4)),
                                           ("oiio_tiles.exr", True, "rle", (37, 21, 4)),
                                           ("oiio_tiles_none.exr", True, "none", (37, 21, 4)),
                                           ("oiio_lines_zip.exr", False, "zip", (37, 21, 4)),
                                           ("oiio_wide_lines.exr", False, "zips", (2500, 150, 1)),
                                           ("oiio_wide_tiles.exr", True, "zip", (2500, 150, 1))]:
        made[name] = os.path.join(workdir, name)
        write_oiio_deep(made[name], tiled, compression, *size)
    written = write_with_halfsave(octave, mexdir, workdir, made)
    parts = os.path.join(render, "render_parts.exr")
    # file, part, channels (None: all, in the file's order), region, class,
    # threads; singles of float and half channels only, since a uint channel
    # as single is refused (halfload:badClass)
    cases = [
        (os.path.join(render, "deep.exr"), 1, None, None, "double", 0),
        (os.path.join(render, "deep_unsorted.exr"), 1, None, None, "double", 0),
        (os.path.join(seeds, "deep.exr"), 1, None, None, "double", 0),
        (os.path.join(seeds, "multipart_deep.exr"), 2, None, None, "double", 0),
        (os.path.join(seeds, "multipart_deep.exr"), 3, None, None, "single", 2),
        (made["oiio_lines.exr"], 1, None, None, "double", 0),
        (made["oiio_lines.exr"], 1, ["id", "Z"], (-9, 0, 20, 12), "double", 4),
        (made["oiio_lines.exr"], 1, ["id"], None, "uint32", 0),
        (made["oiio_lines.exr"], 1, ["R", "Z"], None, "single", 0),
        (made["oiio_lines_zip.exr"], 1, None, (-5, 10, 31, 10), "double", 3),
        (made["oiio_tiles.exr"], 1, None, None, "double", 0),
        (made["oiio_tiles.exr"], 1, ["A", "R"], (2, 5, 40, 30), "double", 4),
        (made["oiio_tiles.exr"], 1, ["id"], (100, 100, 101, 101), "uint32", 0),
        (made["oiio_tiles_none.exr"], 1, ["R", "A", "Z"], (-6, 2, 11, 11), "single", 0),
        (made["oiio_wide_lines.exr"], 1, ["id"], None, "double", 0),
        (made["oiio_wide_lines.exr"], 1, ["Z"], (0, 40, 2400, 150), "single", 8),
        (made["oiio_wide_tiles.exr"], 1, ["id"], None, "uint32", 8),
        (made["oiio_wide_tiles.exr"], 1, ["R"], (-5, 20, 2000, 160), "double", 0),
        (written, 1, None, None, "double", 0),
        (written, 2, None, None, "double", 0),
        (written, 3, ["R", "A", "Z"], None, "single", 4),
        (written, 4, ["id", "Z"], None, "double", 0),
    ]
    # The render fixtures' multi-part deep parts, split out for
    # OpenImageIO, which stops at their luminance-chroma part.
    split = os.path.join(workdir, "split")
    os.makedirs(split, exist_ok=True)
    subprocess.run(["exrmultipart", "-separate", "-i", parts, "-o", os.path.join(split, "part")], check=True,
                   capture_output=True)
    judged = {5: os.path.join(split, "part.5.exr"), 6: os.path.join(split, "part.6.exr")}
    cases += [(parts, 5, None, None, "double", 0), (parts, 6, None, (3, 3, 12, 20), "double", 2)]
    if refuses_grown_count_tables():
        # The deep tiles of this seed hold a count table that these
        # releases refuse; octave_hostile_cases holds halfload to saying so.
        cases.remove((os.path.join(seeds, "multipart_deep.exr"), 3, None, None, "single", 2))
        print("note  multipart_deep.exr part 3 left out: OpenEXR " + os.environ["HALFEXR_OPENEXR_VERSION"] +
              " refuses its count table compressed to more bytes than its counts")
    read_with_halfload(octave, mexdir, workdir, cases)
    failed = composites_agree(octave, mexdir, workdir)
    failed += every_half(octave, mexdir, workdir)
    for k, (path, part, channels, region, as_class, threads) in enumerate(cases):
        reference, at = (judged[part], 1) if path == parts else (path, part)
        names, counts, columns = parse_raw(os.path.join(workdir, f"case{k}.raw"))
        problems = []
        whole = channels is None and region is None and as_class == "double"
        try:
            want_names, want_counts, want_columns = oiio_samples(reference, at, channels, region, as_class)
        except Unreadable:
            # Only OpenEXR's own reader, below, can judge such a part; a
            # part without such tiles that OpenImageIO cannot read fails.
            short = short_stored_count_tables(reference, at)
            if not short or not whole:
                raise
            print(f"note  {os.path.basename(path)} part {part}: {short} tiles' sample count tables are stored "
                  "uncompressed at their own size, which OpenImageIO's OpenEXR 3.1 reads as compressed; "
                  "judged by OpenEXR's own reader alone")
            want_names, want_counts, want_columns = names, counts, columns
        if names != want_names:
            problems.append(f"names {names}, want {want_names}")
        if whole:
            lib_names, lib_counts, lib_columns = library_samples(deep_reference, path, part, workdir)
            if lib_names != names or not same(counts, lib_counts) or \
                    not all(same(g, w) for g, w in zip(columns, lib_columns)):
                problems.append("differs from OpenEXR's own deep reader")
        if not same(counts, want_counts):
            problems.append("counts differ")
        for name, got, want in zip(names, columns, want_columns):
            if not same(got, want):
                bad = next((i for i in range(min(len(got), len(want))) if not same(got[i:i + 1], want[i:i + 1])),
                           None)
                problems.append(f"channel {name}: {len(got)} samples, want {len(want)}; first differing: {bad}")
        print(("FAIL  " if problems else "ok    ") +
              f"{os.path.basename(path)} part {part} {channels} {region} {as_class} threads {threads}" +
              "".join("\n      " + p for p in problems))
        failed += bool(problems)
    print(f"{failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], *(os.path.abspath(a) for a in sys.argv[2:7])))
