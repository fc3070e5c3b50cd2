"""What the checkers over fixture files share: the files given (a folder
stands for every .exr file in it) and the report, one line a file."""
import glob
import json
import os
import subprocess


def files_given(arguments):
    given = [sorted(glob.glob(os.path.join(a, "*.exr"))) if os.path.isdir(a) else [a] for a in arguments]
    return [f for g in given for f in g]


def report(results):
    """results: (label, problems) pairs. Prints them; the exit status."""
    failed = 0
    for label, problems in results:
        print(("FAIL  " if problems else "ok    ") + label + "".join("\n      " + p for p in problems))
        failed += bool(problems)
    print(f"{len(results) - failed} passed, {failed} failed")
    return 1 if failed else 0


def octave_dump(file, *arrays):
    """Octave code that writes each array (an expression) to FILE: its
    size in three extents, then its samples, column-major, all as
    little-endian doubles."""
    writes = " ".join(f"fwrite(f, size({a}, 1:3), 'double'); fwrite(f, double({a}), 'double');" for a in arrays)
    return f" f = fopen('{file}', 'w', 'ieee-le'); {writes} fclose(f);"


def read_dump(path):
    """The arrays octave_dump wrote, each a height x width x planes array."""
    import numpy as np
    raw = np.fromfile(path, "<f8")
    arrays, at = [], 0
    while at < raw.size:
        height, width, planes = (int(v) for v in raw[at:at + 3])
        at += 3
        arrays.append(raw[at:at + height * width * planes].reshape((height, width, planes), order="F"))
        at += height * width * planes
    return arrays


def run_octave(octave, script, cwd=None, check=True):
    """Runs the script in a session of its own, without the user's
    settings; the finished process."""
    return subprocess.run([octave, "--norc", "--quiet", "--no-window-system", "--no-history", "--eval", script],
                          cwd=cwd, check=check)


def octave_json(octave, script, variable, dump):
    """Runs the Octave script and returns what it left in the variable,
    passed through a JSON file."""
    script += f" f = fopen('{dump}', 'w'); fputs(f, jsonencode({variable})); fclose(f);"
    run_octave(octave, script)
    # Texts from a file come as the file holds them: bytes of invalid UTF-8
    # are kept as surrogates, as os.fsdecode keeps them.
    with open(dump, encoding="utf-8", errors="surrogateescape") as f:
        return json.load(f)
