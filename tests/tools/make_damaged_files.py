#!/usr/bin/python3
"""Writes a corpus of damaged OpenEXR files into OUTDIR, made from small
valid sources of every layout halfload reads (the fuzz seeds in SEEDDIR):
scan lines of each compression, mip and rip maps, deep scan lines, two
parts, 2 x 2 luminance-chroma. Every change is structural and fixed, so the
corpus is the same on every run; each file is named SOURCE.CHANGE.exr for
what was done to it.

Usage: make_damaged_files.py OUTDIR SEEDDIR
"""
import os
import struct
import sys

INT_MIN, INT_MAX = -2**31, 2**31 - 1

# The changes that a decoder sees (a chunk's sizes and place) are made on a
# file of each compression and layout; the rest, which the checks before
# any decoding see, on one file of each layout (the scan-line files of the
# other compressions have the same header).
CHUNK_SOURCES = ["rgb_none", "rgb_rle", "rgb_zips", "rgb_zip", "rgb_piz", "rgb_pxr24", "rgb_b44", "rgb_dwaa",
                 "tiled_one_level", "tiled_mipmap", "tiled_ripmap", "deep", "multipart", "luminance_chroma"]
HEADER_SOURCES = ["rgb_zip", "tiled_mipmap", "tiled_ripmap", "deep", "multipart", "luminance_chroma"]
FLIPS_PER_HEADER = 8


class Attribute:
    def __init__(self, data, start):
        name_end = data.index(0, start)
        type_end = data.index(0, name_end + 1)
        self.name = data[start:name_end].decode()
        self.start = start
        self.size_at = type_end + 1
        self.value_at = type_end + 5
        self.size = struct.unpack_from("<i", data, self.size_at)[0]
        self.value = data[self.value_at:self.value_at + self.size]
        self.end = self.value_at + self.size


class Header:
    def __init__(self, data, start):
        self.start = start
        self.attributes = {}
        at = start
        while data[at] != 0:
            attribute = Attribute(data, at)
            self.attributes[attribute.name] = attribute
            at = attribute.end
        self.terminator = at


class Layout:
    """Where a valid file's structures lie: each header with its attributes
    and terminator, each part's chunk table, and each chunk's leader."""

    def __init__(self, data):
        self.data = data
        flags = struct.unpack_from("<I", data, 4)[0]
        self.multipart = bool(flags & 0x1000)
        self.headers = [Header(data, 8)]
        while self.multipart and data[self.headers[-1].terminator + 1] != 0:
            self.headers.append(Header(data, self.headers[-1].terminator + 1))
        at = self.headers[-1].terminator + 1 + int(self.multipart)
        self.tables = []  # (offset, chunk count) of each part
        for header in self.headers:
            if "chunkCount" in header.attributes:
                count = struct.unpack("<i", header.attributes["chunkCount"].value)[0]
            else:  # the first chunk starts right after the table
                count = (struct.unpack_from("<Q", data, at)[0] - at) // 8
            self.tables.append((at, count))
            at += 8 * count
        self.kinds = [self.kind(h, bool(flags & 0x200)) for h in self.headers]

    @staticmethod
    def kind(header, tiled):
        if "type" in header.attributes:
            return header.attributes["type"].value.rstrip(b"\0").decode()
        return "tiledimage" if tiled else "scanlineimage"

    def entry(self, part, chunk):
        return struct.unpack_from("<Q", self.data, self.tables[part][0] + 8 * chunk)[0]

    def leader(self, part, chunk):
        """A chunk's leader fields as {name: (offset, format)}, and where its
        data starts and ends."""
        at = self.entry(part, chunk)
        fields = {}

        def field(name, fmt):
            nonlocal at
            fields[name] = (at, fmt)
            at += struct.calcsize(fmt)

        if self.multipart:
            field("part", "<i")
        if self.kinds[part] in ("tiledimage", "deeptile"):
            for name in ("tile-x", "tile-y", "level-x", "level-y"):
                field(name, "<i")
        else:
            field("y", "<i")
        if self.kinds[part] in ("deepscanline", "deeptile"):
            for name in ("count-table-size", "packed-size", "unpacked-size"):
                field(name, "<q")
            size = sum(self.read(fields[n]) for n in ("count-table-size", "packed-size"))
        else:
            field("packed-size", "<i")
            size = self.read(fields["packed-size"])
        return fields, at, at + size

    def read(self, where):
        return struct.unpack_from(where[1], self.data, where[0])[0]


def put(data, at, fmt, value):
    out = bytearray(data)
    struct.pack_into(fmt, out, at, value)
    return bytes(out)


def box(attribute, values):
    """The box attribute's value with some of xMin, yMin, xMax, yMax set."""
    old = list(struct.unpack("<4i", attribute.value))
    for index, value in values.items():
        old[index] = value
    return struct.pack("<4i", *old)


def with_value(data, attribute, value):
    return data[:attribute.value_at] + value + data[attribute.end:]


def header_cuts(layout):
    """The file cut inside its magic number and version, at the start of
    each attribute and before each header's terminating NUL."""
    data = layout.data
    yield "cut-inside-magic", data[:2]
    yield "cut-inside-version", data[:6]
    for p, header in enumerate(layout.headers):
        for attribute in header.attributes.values():
            yield "cut-at-part%d-attribute-%s" % (p, attribute.name), data[:attribute.start]
        yield "cut-before-part%d-terminator" % p, data[:header.terminator]


def table_cuts(layout):
    """The file cut at and inside the chunk tables and inside the first and
    the last chunk's leader."""
    data = layout.data
    last_table, last_count = layout.tables[-1]
    yield "cut-at-chunk-table", data[:layout.tables[0][0]]
    yield "cut-inside-first-table-entry", data[:layout.tables[0][0] + 3]
    yield "cut-inside-last-table-entry", data[:last_table + 8 * last_count - 5]
    for name, (fields, begin, _) in chunk_ends(layout):
        leader = min(offset for offset, _ in fields.values())
        yield "cut-inside-%s-chunk-leader" % name, data[:leader + (begin - leader) // 2]


def data_cuts(layout):
    """The file cut in the middle of the first and the last chunk's data,
    and one byte short."""
    for name, (_, begin, end) in chunk_ends(layout):
        yield "cut-mid-%s-chunk" % name, layout.data[:begin + (end - begin) // 2]
    yield "cut-one-byte-short", layout.data[:-1]


def chunk_ends(layout):
    last = len(layout.tables) - 1
    return [("first", layout.leader(0, 0)), ("last", layout.leader(last, layout.tables[last][1] - 1))]


def table_entries(layout):
    """Chunk table entries 0, into the header or the table, past the end,
    negative."""
    data = layout.data
    for tag, table, count in tables(layout):
        first, last = table, table + 8 * (count - 1)
        yield tag + "table-first-0", put(data, first, "<Q", 0)
        yield tag + "table-first-into-header", put(data, first, "<Q", layout.headers[0].start + 8)
        yield tag + "table-last-past-end", put(data, last, "<Q", len(data) + 100)
        yield tag + "table-last-at-end", put(data, last, "<Q", len(data))
        yield tag + "table-first-negative", put(data, first, "<q", -8)
        yield tag + "table-first-into-table", put(data, first, "<Q", table)


def table_swaps(layout):
    """The last entry the first's again, and the two swapped: valid chunks
    read in the wrong place."""
    data = layout.data
    for p, (tag, table, count) in enumerate(tables(layout)):
        if count > 1:
            first, last = table, table + 8 * (count - 1)
            yield tag + "table-last-duplicates-first", put(data, last, "<Q", layout.entry(p, 0))
            swapped = put(data, first, "<Q", layout.entry(p, count - 1))
            yield tag + "table-first-and-last-swapped", put(swapped, last, "<Q", layout.entry(p, 0))


def tables(layout):
    return [("part%d-" % p if layout.multipart else "", table, count) for p, (table, count) in enumerate(layout.tables)]


# Changes to a chunk's leader by field: values or, as callables of the
# valid value, offsets from it.
LEADER_CHANGES = {
    "part": [1, -1, 1000],
    "y": [lambda v: v + 1, lambda v: v - 1, INT_MIN, INT_MAX],
    "tile-x": [1000, -1],
    "tile-y": [lambda v: v + 1, INT_MIN],
    "level-x": [5, -1],
    "level-y": [lambda v: v + 1],
    "packed-size": [0, -1, INT_MAX, lambda v: v + 1, lambda v: v - 1],
    "count-table-size": [0, 2**40, lambda v: v - 1],
    "unpacked-size": [0, 2**40, lambda v: v + 1],
}


def leader_changes(layout):
    """Each field of each part's first chunk leader changed."""
    data = layout.data
    for p in range(len(layout.tables)):
        fields, _, _ = layout.leader(p, 0)
        tag = "part%d-" % p if layout.multipart else ""
        for name, (at, fmt) in fields.items():
            old = layout.read((at, fmt))
            for change in LEADER_CHANGES[name]:
                value = change(old) if callable(change) else change
                label = ("plus-%d" % (value - old) if value > old else "minus-%d" % (old - value)) if callable(change) \
                    else "set-%d" % value
                yield "%sfirst-chunk-%s-%s" % (tag, name, label), put(data, at, fmt, value)


def enum_changes(layout):
    """Compression and line order beyond the values they may take."""
    data = layout.data
    header = layout.headers[0]
    yield "compression-10", put(data, header.attributes["compression"].value_at, "<B", 10)
    yield "compression-255", put(data, header.attributes["compression"].value_at, "<B", 255)
    yield "lineOrder-3", put(data, header.attributes["lineOrder"].value_at, "<B", 3)
    yield "lineOrder-255", put(data, header.attributes["lineOrder"].value_at, "<B", 255)


def size_changes(layout):
    """Attribute size fields 0, -1, huge and off by one either way."""
    data = layout.data
    for p, header in enumerate(layout.headers):
        for attribute in header.attributes.values():
            at = attribute.size_at
            if attribute.name in ("channels", "dataWindow", "compression", "tiles", "type", "name", "chunkCount"):
                yield "part%d-%s-size-plus-1" % (p, attribute.name), put(data, at, "<i", attribute.size + 1)
                yield "part%d-%s-size-minus-1" % (p, attribute.name), put(data, at, "<i", attribute.size - 1)
                yield "part%d-%s-size-0" % (p, attribute.name), put(data, at, "<i", 0)
                yield "part%d-%s-size-negative" % (p, attribute.name), put(data, at, "<i", -1)
                yield "part%d-%s-size-huge" % (p, attribute.name), put(data, at, "<i", INT_MAX)


WINDOW_CHANGES = {
    "inverted-x": {0: 5, 2: 0},
    "inverted-y": {1: 5, 3: 0},
    "min-at-int-min": {0: INT_MIN, 1: INT_MIN},
    "max-at-int-max": {2: INT_MAX, 3: INT_MAX},
    "min-int-min-max-int-max": {0: INT_MIN, 2: INT_MAX},
    "huge": {2: 2**30, 3: 2**30},
    "one-line-fewer": {3: lambda v: v - 1},
}


def window_changes(layout):
    """Every change of the data window; the display window, which sizes
    nothing, inverted, at INT_MIN and huge."""
    data = layout.data
    display = ["inverted-x", "min-at-int-min", "huge"]
    for name, labels in (("dataWindow", list(WINDOW_CHANGES)), ("displayWindow", display)):
        attribute = layout.headers[0].attributes[name]
        old = struct.unpack("<4i", attribute.value)
        for label in labels:
            values = WINDOW_CHANGES[label]
            fixed = {k: (v(old[k]) if callable(v) else v) for k, v in values.items()}
            yield "%s-%s" % (name, label), with_value(data, attribute, box(attribute, fixed))


# Tile descriptions: x size, y size, and the mode byte (level mode in the
# low four bits, rounding mode in the high four).
TILE_CHANGES = {
    "size-0": lambda x, y, mode: (0, y, mode),
    "size-huge": lambda x, y, mode: (INT_MAX, INT_MAX, mode),
    "size-wrapping": lambda x, y, mode: (2**32 - 1, y, mode),
    "size-1": lambda x, y, mode: (1, 1, mode),
    "level-mode-3": lambda x, y, mode: (x, y, 3),
    "rounding-mode-2": lambda x, y, mode: (x, y, (mode & 0x0F) | 0x20),
    "mode-255": lambda x, y, mode: (x, y, 255),
}


def tile_changes(layout):
    """A tiled part's tile description: sizes 0, 1, huge and past 32 bits
    signed, level and rounding modes out of range."""
    attribute = layout.headers[0].attributes.get("tiles")
    if attribute is None:
        return
    old = struct.unpack("<IIB", attribute.value)
    for label, change in TILE_CHANGES.items():
        yield "tiles-" + label, with_value(layout.data, attribute, struct.pack("<IIB", *change(*old)))


def channel_changes(layout):
    """Each channel: name, NUL, int32 type, pLinear, three reserved bytes,
    int32 x and y sampling; the list ends with an empty name."""
    data = layout.data
    attribute = layout.headers[0].attributes["channels"]
    first_end = attribute.value_at + attribute.value.index(0)
    type_at, x_at, y_at = first_end + 1, first_end + 9, first_end + 13
    second_at = first_end + 17
    changes = {
        "type-3": (type_at, "<i", 3),
        "type-negative": (type_at, "<i", -1),
        "x-sampling-0": (x_at, "<i", 0),
        "y-sampling-negative": (y_at, "<i", -1),
        "x-sampling-3": (x_at, "<i", 3),
        "y-sampling-huge": (y_at, "<i", 2**30),
        "name-empty": (attribute.value_at, "<B", 0),
        "name-not-text": (attribute.value_at, "<B", 0xFF),
        "name-as-the-next": (attribute.value_at, "<B", data[second_at]),
    }
    for label, (at, fmt, value) in changes.items():
        yield "channel-" + label, put(data, at, fmt, value)


def decode_size_changes(layout):
    """Headers that ask each chunk to decode to more bytes than it holds: a
    window a pixel wider or a line taller, the first channel float."""
    data = layout.data
    header = layout.headers[0]
    window = header.attributes["dataWindow"]
    old = struct.unpack("<4i", window.value)
    yield "dataWindow-one-pixel-wider", with_value(data, window, box(window, {2: old[2] + 1}))
    yield "dataWindow-one-line-taller", with_value(data, window, box(window, {3: old[3] + 1}))
    channels = header.attributes["channels"]
    type_at = channels.value_at + channels.value.index(0) + 1
    if layout.read((type_at, "<i")) == 1:
        yield "channel-half-as-float", put(data, type_at, "<i", 2)


def flips(layout):
    """Every byte of a fixed set through each header, inverted."""
    data = layout.data
    for p, header in enumerate(layout.headers):
        begin = 0 if p == 0 else header.start
        length = header.terminator + 1 - begin
        for k in range(FLIPS_PER_HEADER):
            at = begin + k * length // FLIPS_PER_HEADER
            out = bytearray(data)
            out[at] ^= 0xFF
            yield "part%d-flip-byte-%d" % (p, at), bytes(out)


def main():
    outdir, seeddir = sys.argv[1], sys.argv[2]
    os.makedirs(outdir, exist_ok=True)
    for name in os.listdir(outdir):
        os.remove(os.path.join(outdir, name))
    made = {}
    for source in dict.fromkeys(CHUNK_SOURCES + HEADER_SOURCES):
        with open(os.path.join(seeddir, source + ".exr"), "rb") as f:
            layout = Layout(f.read())
        makers = []
        if source in CHUNK_SOURCES:
            makers += [data_cuts, table_swaps, leader_changes, decode_size_changes]
        if source in HEADER_SOURCES:
            makers += [header_cuts, table_cuts, table_entries, enum_changes, size_changes, window_changes,
                       tile_changes, channel_changes, flips]
        for maker in makers:
            for change, data in maker(layout):
                if data == layout.data:
                    continue
                name = "%s.%s.exr" % (source, change)
                if name in made:
                    raise RuntimeError("two changes named " + name)
                made[name] = data
    for name, data in made.items():
        with open(os.path.join(outdir, name), "wb") as f:
            f.write(data)
    print("%d damaged files in %s" % (len(made), outdir))


if __name__ == "__main__":
    main()
