#!/usr/bin/python3
"""Judges halfsave's 'Attributes' by the files themselves: every part of
every file given is described by halfinfo and its Attributes handed back
to halfsave unchanged, under its AttributeNames; the new file must hold
every attribute of the part under its own name, with the same type and
the same value, byte for byte as stored and as exrheader prints it, and
nothing else beyond the layout's own attributes.

Usage: check_attribute_round_trip.py OCTAVE MEXDIR WORKDIR FILE_OR_FOLDER...
(a folder stands for every .exr file in it)
"""
import os
import struct
import subprocess
import sys

from checker_cli import files_given, report, run_octave

# Set by the layout or by the library, not by 'Attributes'.
LAYOUT = {"channels", "compression", "dataWindow", "displayWindow", "lineOrder", "pixelAspectRatio",
          "screenWindowCenter", "screenWindowWidth", "tiles", "name", "type", "chunkCount", "version"}


def headers(path):
    """Each part's attributes as stored: name -> (type, value bytes)."""
    data = open(path, "rb").read()
    multipart = struct.unpack_from("<I", data, 4)[0] & 0x1000
    at, parts = 8, []
    while True:
        attributes = {}
        while data[at] != 0:
            end = data.index(b"\0", at)
            name = data[at:end].decode("utf-8", "backslashreplace")
            type_end = data.index(b"\0", end + 1)
            kind = data[end + 1:type_end].decode("utf-8", "backslashreplace")
            size = struct.unpack_from("<i", data, type_end + 1)[0]
            attributes[name] = (kind, data[type_end + 5:type_end + 5 + size])
            at = type_end + 5 + size
        at += 1
        if not attributes:
            break
        parts.append(attributes)
        if not multipart:
            break
    return parts


def exrheader_lines(path):
    """exrheader's text for each attribute of a single-part file: its
    type line and the indented lines after it."""
    text = subprocess.run(["exrheader", path], capture_output=True, check=True).stdout
    lines, current, out = text.decode("utf-8", "backslashreplace").split("\n"), None, {}
    for line in lines[3:]:
        if line.startswith(" ") and current:
            out[current].append(line.strip())
        elif " (type " in line:
            current = line.split(" (type ")[0]
            out[current] = [line[len(current):]]
    return out


def main(octave, mexdir, workdir, files):
    os.makedirs(workdir, exist_ok=True)
    jobs = []
    for n, path in enumerate(files):
        for p in range(len(headers(path))):
            jobs.append((path, p, os.path.join(workdir, f"back_{n}_{p}.exr")))
    cells = "; ".join(f"{{'{j[0]}', {j[1] + 1}, '{j[2]}'}}" for j in jobs)
    script = (f"addpath('{mexdir}'); jobs = {{{cells}}};"
              " for k = 1:numel(jobs), I = halfinfo(jobs{k}{1})(jobs{k}{2});"
              " halfsave(ones(2, 2), jobs{k}{3}, 'Attributes', I.Attributes, 'AttributeNames', I.AttributeNames);"
              " end")
    run_octave(octave, script)
    results = []
    for path, p, back in jobs:
        original = headers(path)[p]
        written = headers(back)[0]
        problems = []
        wanted = [name for name in original if name not in LAYOUT]
        for name in wanted:
            kind, value = original[name]
            if name not in written:
                problems.append(f"{name}: missing")
            elif written[name] != (kind, value):
                problems.append(f"{name}: {kind} {value.hex()} came back as {written[name][0]} {written[name][1].hex()}")
        problems += [f"{name}: not in the original" for name in written if name not in LAYOUT and name not in original]
        # exrheader prints a multi-part file's parts together: single-part
        # files only (the bytes above judge every part).
        if len(headers(path)) == 1 and not problems:
            seen, back_lines = exrheader_lines(path), exrheader_lines(back)
            for name in wanted:
                if seen.get(name) != back_lines.get(name):
                    problems.append(f"{name}: exrheader {seen.get(name)}, back {back_lines.get(name)}")
        results.append((f"{path} part {p + 1}", problems))
    return report(results)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3], files_given(sys.argv[4:])))
