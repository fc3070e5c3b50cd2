#!/usr/bin/python3
"""Judges the files that the two-argument halfsave wrote before it took
options (tests/data/default_*.exr, which save_option_cases holds every
save to, byte for byte) by tinyexr, which shares no code with OpenEXR:
each must be a single-part scan-line PIZ file of the image's size, with
half channels B, G, R and no other, every sample the half that numpy
rounds the host's sample to (double -> float32 -> float16, both to
nearest even). The images come from default_images.m in the host.

Usage: check_default_files.py OCTAVE TINYEXR_SAMPLES OCTAVE_TESTS DATADIR WORKDIR
"""
import json
import os
import subprocess
import sys

import numpy as np

from checker_cli import octave_dump, read_dump, report, run_octave

FILES = {"colour": "default_colour.exr", "gray": "default_gray.exr"}
PIZ, HALF = 4, 1


def host_images(octave, tests, workdir):
    """The images of default_images.m, as height x width x 3 doubles."""
    script = f"addpath('{tests}'); [colour, gray] = default_images();"
    for name in FILES:
        script += octave_dump(f"{name}.raw", name)
    run_octave(octave, script, cwd=workdir)
    images = {}
    for name in FILES:
        samples, = read_dump(os.path.join(workdir, f"{name}.raw"))
        images[name] = np.repeat(samples, 3, axis=2) if samples.shape[2] == 1 else samples
    return images


def problems_of(read, image):
    height, width, _ = image.shape
    problems = []
    window = [0, 0, width - 1, height - 1]
    layout = {"tiled": 0, "multipart": 0, "compression": PIZ, "data_window": window, "display_window": window,
              "width": width, "height": height}
    for key, want in layout.items():
        if read[key] != want:
            problems.append(f"{key} {read[key]}, not {want}")
    names = [c["name"] for c in read["channels"]]
    if names != ["B", "G", "R"]:
        return problems + [f"channels {names}, not B, G, R"]
    halves = image.astype(np.float32).astype(np.float16).view(np.uint16)
    for channel in read["channels"]:
        if channel["type"] != HALF or channel["sampling"] != [1, 1]:
            problems.append(f"{channel['name']}: type {channel['type']}, sampling {channel['sampling']}")
            continue
        want = halves[:, :, "RGB".index(channel["name"])]
        got = np.array(channel["samples"], dtype=np.uint32).reshape(height, width)
        wrong = np.argwhere(got != want)
        if len(wrong):
            y, x = wrong[0]
            problems.append(f"{channel['name']}: {len(wrong)} samples differ, the first at row {y}, column {x}: "
                            f"{got[y, x]:#06x}, not {want[y, x]:#06x}")
    return problems


def main(octave, samples_tool, tests, datadir, workdir):
    os.makedirs(workdir, exist_ok=True)
    images = host_images(octave, tests, workdir)
    results = []
    for name, file in FILES.items():
        done = subprocess.run([samples_tool, os.path.join(datadir, file)], capture_output=True, text=True)
        if done.returncode != 0:
            results.append((file, [f"tinyexr_samples failed: {done.stderr.strip()}"]))
            continue
        results.append((file, problems_of(json.loads(done.stdout), images[name])))
    return report(results)


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:6]))
