#!/usr/bin/python3
"""Judges halfinfo by exrheader: for every file given, the parts, their
names, types, windows, compression, line order, channels, tiles and every
attribute's name, and the values of attributes that exrheader prints on
one line, must agree with what exrheader prints.

Usage: check_info.py OCTAVE MEXDIR WORKDIR FILE_OR_FOLDER...
(a folder stands for every .exr file in it)
"""
import os
import re
import subprocess
import struct
import sys

from checker_cli import files_given, octave_json, report

COMPRESSIONS = {
    "none": "none", "run-length encoding": "rle", "zip, individual scanlines": "zips",
    "zip, multi-scanline blocks": "zip", "piz": "piz", "pxr24": "pxr24", "b44": "b44", "b44a": "b44a",
    "dwa, small scanline blocks": "dwaa", "dwa, medium scanline blocks": "dwab",
}
LINE_ORDERS = {"increasing y": "increasingY", "decreasing y": "decreasingY", "random y": "randomY"}
PIXEL_TYPES = {"16-bit floating-point": "half", "32-bit floating-point": "float", "32-bit unsigned integer": "uint"}
OWN_FIELDS = {"channels", "compression", "dataWindow", "displayWindow", "lineOrder", "pixelAspectRatio",
              "screenWindowCenter", "screenWindowWidth", "tiles", "name", "type"}
ATTRIBUTE = re.compile(r"^(\S.*?) \(type (\S+)\)(?::\s?(.*))?$")


def exrheader(path):
    """The parts of a file as exrheader prints them: for each, attribute
    name -> (type, value on its line, the indented lines after it)."""
    # Text as the file holds it, as halfinfo gives it: invalid UTF-8 kept
    # byte for byte, as octave_json reads it.
    text = subprocess.run(["exrheader", path], capture_output=True, check=True).stdout.decode(
        "utf-8", errors="surrogateescape")
    parts, current, last = [], None, None
    for line in text.split("\n"):
        if current is None or re.match(r"^ part \d+:$", line):
            if re.match(r"^ part \d+:$", line) or line.startswith("file format version"):
                current = {}
                parts.append(current)
            continue
        match = ATTRIBUTE.match(line)
        if match:
            last = match.group(1)
            current[last] = (match.group(2), match.group(3) or "", [])
        elif line.startswith("    ") and last:
            current[last][2].append(line.strip())
    # a single-part file has no " part N:" lines: the header follows the version
    return [p for p in parts if p] or parts[:1]


def box(text):
    return [float(v) for v in re.findall(r"-?\d+(?:\.\d+)?(?:e[-+]?\d+)?", text)]


def number_text(value):
    """A number as exrheader prints it (%g)."""
    return "%g" % value


def value_problems(name, kind, line, got):
    if isinstance(got, dict) and set(got) == {"Type", "Bytes"} and kind in ("int", "float", "double"):
        # A standard name stored under another type comes as that type and
        # its bytes, which hold the value exrheader prints.
        if got["Type"] != kind:
            return [f"{name}: type {got['Type']!r}, exrheader {kind!r}"]
        stored = bytes(got["Bytes"] if isinstance(got["Bytes"], list) else [got["Bytes"]])
        return value_problems(name, kind, line, struct.unpack("<" + {"int": "i", "float": "f", "double": "d"}[kind],
                                                              stored)[0])
    if kind in ("int", "float", "double"):
        return [] if number_text(got) == line.strip() else [f"{name}: {got!r}, exrheader {line!r}"]
    if kind == "string":
        return [] if f'"{got}"' == line.strip() else [f"{name}: {got!r}, exrheader {line!r}"]
    if kind in ("v2i", "v2f", "v3i", "v3f", "box2i", "box2f"):
        want = box(line)
        flat = got if isinstance(got, list) else [got]
        return [] if [float("%g" % v) for v in flat] == want else [f"{name}: {got}, exrheader {line!r}"]
    if kind == "rational":
        fraction = line.split(" ")[0]
        return [] if fraction == f"{got['Numerator']:.0f}/{got['Denominator']:.0f}" else [f"{name}: {got}"]
    return []


def channel_lines(channels):
    if isinstance(channels, dict):
        channels = [channels]
    return [c["Name"] for c in channels], [f"{c['Type']} {c['XSampling']} {c['YSampling']}" for c in channels]


def check_part(k, header, part):
    problems = []
    want_name = header.get("name", ("", '""', []))[1].strip('"')
    if part["Name"] != want_name:
        problems.append(f"part {k}: name {part['Name']!r}, exrheader {want_name!r}")
    if "type" in header and part["Type"] != header["type"][1].strip('"'):
        problems.append(f"part {k}: type {part['Type']}, exrheader {header['type'][1]}")
    for field, attribute in (("DataWindow", "dataWindow"), ("DisplayWindow", "displayWindow")):
        if [float(v) for v in part[field]] != box(header[attribute][1]):
            problems.append(f"part {k}: {field} {part[field]}, exrheader {header[attribute][1]}")
    window = box(header["dataWindow"][1])
    if part["Size"] != [window[3] - window[1] + 1, window[2] - window[0] + 1]:
        problems.append(f"part {k}: Size {part['Size']}")
    if part["Compression"] != COMPRESSIONS.get(header["compression"][1]):
        problems.append(f"part {k}: compression {part['Compression']}, exrheader {header['compression'][1]}")
    if part["LineOrder"] != LINE_ORDERS.get(header["lineOrder"][1]):
        problems.append(f"part {k}: line order {part['LineOrder']}, exrheader {header['lineOrder'][1]}")
    names, kinds = channel_lines(part["Channels"])
    listed = [re.match(r"(.*), (.*), sampling (\d+) (\d+)(?:, plinear)?$", c).groups() for c in header["channels"][2]]
    if names != [c[0] for c in listed] or kinds != [f"{PIXEL_TYPES[c[1]]} {c[2]} {c[3]}" for c in listed]:
        problems.append(f"part {k}: channels {list(zip(names, kinds))}, exrheader {listed}")
    if "tiles" in header:
        tiles = part["Tiles"]
        text = " ".join(header["tiles"][2])
        size = re.search(r"tile size (\d+) by (\d+) pixels", text)
        mode = {"single level": "one", "mip-map": "mipmap", "rip-map": "ripmap"}
        want_mode = next((m for t, m in mode.items() if t in text), None)
        if not isinstance(tiles, dict) or not size or [tiles["XSize"], tiles["YSize"]] != [int(size.group(1)), int(size.group(2))] \
                or tiles["Mode"] != want_mode:
            problems.append(f"part {k}: tiles {tiles}, exrheader {text}")
    elif part["Tiles"] != []:
        problems.append(f"part {k}: tiles {part['Tiles']} in a part without tiles")
    names = part["AttributeNames"] if isinstance(part["AttributeNames"], list) else [part["AttributeNames"]]
    want = [n for n in header if n not in OWN_FIELDS]
    if sorted(names) != sorted(want):
        problems.append(f"part {k}: attributes {sorted(names)}, exrheader {sorted(want)}")
        return problems
    fields = list(part["Attributes"].keys()) if isinstance(part["Attributes"], dict) else []
    for field, name in zip(fields, names):
        kind, line, _ = header[name]
        problems += [f"part {k}: {p}" for p in value_problems(name, kind, line, part["Attributes"][field])]
    return problems


def main(octave, mexdir, workdir, files):
    os.makedirs(workdir, exist_ok=True)
    dump = os.path.join(workdir, "info.json")
    # Octave 7's jsonencode refuses a single scalar that is not whole:
    # numbers go to the JSON as doubles (single and int32 values are exact
    # in a double).
    script = ("1;\nfunction v = plain(v)\n if isstruct(v)\n for f = fieldnames(v)', for k = 1:numel(v),"
              " v(k).(f{1}) = plain(v(k).(f{1})); end, end\n elseif iscell(v)\n v = cellfun(@plain, v,"
              " 'UniformOutput', false);\n elseif isfloat(v) || isinteger(v) && ~isa(v, 'uint8')\n v = double(v);\n"
              " end\nend\n"
              f"addpath('{mexdir}'); names = {{{', '.join(repr(f) for f in files)}}}; out = cell(1, numel(names));"
              " for k = 1:numel(names), out{k} = plain(halfinfo(names{k})); end;")
    infos = octave_json(octave, script, "out", dump)
    results = []
    for path, info in zip(files, infos):
        parts = info if isinstance(info, list) else [info]
        headers = exrheader(path)
        problems = [] if len(parts) == len(headers) else [f"{len(parts)} parts, exrheader {len(headers)}"]
        for k, (header, part) in enumerate(zip(headers, parts)):
            problems += check_part(k + 1, header, part)
        results.append((path, problems))
    return report(results)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3], files_given(sys.argv[4:])))
