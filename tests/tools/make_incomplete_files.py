#!/usr/bin/python3
"""Writes incomplete copies of OpenEXR files into OUTDIR, as an interrupted
writer and a copy cut short leave them, and for each the chunks it lacks.

For SOURCE.exr, with k the chunk a third of the way through the file (in
the order the chunks lie in it; --fraction F puts it at F instead):
  SOURCE.interrupted.exr  the table 0 for every chunk from k on, and the
                          file ended where chunk k begins
  SOURCE.unstarted.exr    the same from the first chunk: no chunk written
  SOURCE.cut.exr          the table whole, the file ended inside chunk k
  SOURCE.holed.exr        the table 0 for every third chunk from the second
                          on, the file whole: chunks that a writer in random
                          order had not written, between ones it had
  SOURCE.cut-lying-line.exr, SOURCE.cut-lying-size.exr
                          the cut copy with chunk k's leader naming another
                          line or tile, or claiming more bytes than its
                          pixels take: damage, not absence
Beside each but the lying ones, FILE.missing holds a line for each chunk
the copy lacks, "part levelX levelY xMin yMin xMax yMax" (part and levels
counted from 1, the box in the level's pixel coordinates), worked out here
from the headers alone: the judge of what halfload fills.

Usage: make_incomplete_files.py [--fraction F] OUTDIR SOURCE.exr...
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_damaged_files import Layout, put  # noqa: E402

# Scan lines a chunk, by compression: none, rle, zips, zip, piz, pxr24,
# b44, b44a, dwaa, dwab.
LINES = [1, 1, 1, 16, 32, 16, 32, 32, 32, 256]


def box(header):
    return struct.unpack("<4i", header.attributes["dataWindow"].value)


def level_size(full, level, up):
    size = full >> level if not up else -(-full // (1 << level))
    return max(size, 1)


def level_count(full, up):
    count, size = 1, full
    while size > 1:
        count += 1
        size = size // 2 if not up else -(-size // 2)
    return count


def chunk_boxes(header, kind):
    """Each chunk's (levelX, levelY, xMin, yMin, xMax, yMax) in the order of
    the part's table."""
    x0, y0, x1, y1 = box(header)
    width, height = x1 - x0 + 1, y1 - y0 + 1
    if kind in ("scanlineimage", "deepscanline"):
        lines = LINES[header.attributes["compression"].value[0]]
        return [(0, 0, x0, y, x1, min(y + lines - 1, y1)) for y in range(y0, y1 + 1, lines)]
    tw, th, mode = struct.unpack("<IIB", header.attributes["tiles"].value)
    levels, up = mode & 0xF, bool(mode >> 4)
    if levels == 0:
        order = [(0, 0)]
    elif levels == 1:
        order = [(l, l) for l in range(level_count(max(width, height), up))]
    else:
        order = [(lx, ly) for ly in range(level_count(height, up)) for lx in range(level_count(width, up))]
    boxes = []
    for lx, ly in order:
        w, h = level_size(width, lx, up), level_size(height, ly, up)
        for ty in range(0, h, th):
            for tx in range(0, w, tw):
                boxes.append((lx, ly, x0 + tx, y0 + ty, x0 + min(tx + tw, w) - 1, y0 + min(ty + th, h) - 1))
    return boxes


def chunks_in_file_order(layout):
    """(offset, part, index) of every chunk."""
    return sorted((layout.entry(p, k), p, k) for p, (_, count) in enumerate(layout.tables) for k in range(count))


def write(outdir, name, data, missing=None, boxes=None):
    with open(os.path.join(outdir, name), "wb") as f:
        f.write(data)
    if missing is None:
        return
    with open(os.path.join(outdir, name + ".missing"), "w") as f:
        for part, index in sorted(missing):
            lx, ly, x0, y0, x1, y1 = boxes[part][index]
            f.write("%d %d %d %d %d %d %d\n" % (part + 1, lx + 1, ly + 1, x0, y0, x1, y1))


def interrupted(layout, order, k):
    """The chunks before k written, the table filled in for them alone."""
    data = layout.data
    cut = order[k][0]
    for _, part, index in order[k:]:
        data = put(data, layout.tables[part][0] + 8 * index, "<Q", 0)
    return data[:cut], {(part, index) for _, part, index in order[k:]}


def holed(layout, order):
    """Every third chunk from the second left out of the table."""
    data, missing = layout.data, set()
    for _, part, index in order[1::3]:
        data = put(data, layout.tables[part][0] + 8 * index, "<Q", 0)
        missing.add((part, index))
    return data, missing


def leader_field(layout, part, index, name):
    fields, _, _ = layout.leader(part, index)
    return fields[name]


def cut(layout, order, k):
    """The file ended halfway into chunk k's data."""
    _, part, index = order[k]
    _, begin, end = layout.leader(part, index)
    return layout.data[:begin + (end - begin) // 2], {(p, i) for _, p, i in order[k:]}


def lying(layout, order, k):
    """The cut copy with chunk k's leader naming another line or tile, and
    claiming far more bytes than its pixels take."""
    data, _ = cut(layout, order, k)
    _, part, index = order[k]
    coordinate = "y" if layout.kinds[part] in ("scanlineimage", "deepscanline") else "tile-y"
    at, fmt = leader_field(layout, part, index, coordinate)
    yield "cut-lying-line", put(data, at, fmt, layout.read((at, fmt)) + 1)
    at, fmt = leader_field(layout, part, index, "count-table-size" if "deep" in layout.kinds[part] else "packed-size")
    yield "cut-lying-size", put(data, at, fmt, 1 << 30)


def main():
    args = sys.argv[1:]
    fraction = 1 / 3
    if args[0] == "--fraction":
        fraction = float(args[1])
        args = args[2:]
    outdir = args[0]
    os.makedirs(outdir, exist_ok=True)
    for source in args[1:]:
        with open(source, "rb") as f:
            layout = Layout(f.read())
        stem = os.path.splitext(os.path.basename(source))[0]
        boxes = [chunk_boxes(h, kind) for h, kind in zip(layout.headers, layout.kinds)]
        for p, (_, count) in enumerate(layout.tables):
            if len(boxes[p]) != count:
                raise RuntimeError("%s part %d: %d chunks worked out, %d in its table" % (source, p + 1,
                                                                                         len(boxes[p]), count))
        order = chunks_in_file_order(layout)
        k = int(len(order) * fraction)
        write(outdir, stem + ".interrupted.exr", *interrupted(layout, order, k), boxes)
        write(outdir, stem + ".unstarted.exr", *interrupted(layout, order, 0), boxes)
        write(outdir, stem + ".cut.exr", *cut(layout, order, k), boxes)
        write(outdir, stem + ".holed.exr", *holed(layout, order), boxes)
        for change, data in lying(layout, order, k):
            write(outdir, "%s.%s.exr" % (stem, change), data)


if __name__ == "__main__":
    main()
