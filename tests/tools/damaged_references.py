#!/usr/bin/python3
"""Reads every file of FOLDER with OpenEXR's own RGBA interface
(rgba_reference), each in a process of its own with 2 GB of address space
and 20 seconds, and writes into OUTDIR what it gave for FILE: FILE.rgba
where it read the file, and FILE.reference, one line: "read"; "refused",
"crashed" or "hung" and the reader's last words; or "unstable" where a
second reading, with every new block of memory filled with another byte,
gave other pixels: the library then reads memory it never wrote, and its
result says nothing. A damaged file may crash or exhaust the library's own
reader, which must not end this run.

Usage: damaged_references.py REFERENCE FOLDER OUTDIR [--no-address-limit]

The sanitizers' shadow memory needs terabytes of address space, so their
build passes --no-address-limit and bounds the reader's allocations through
ASAN_OPTIONS instead.
"""
import os
import resource
import subprocess
import sys

ADDRESS_SPACE = 2 << 30
SECONDS = 20


def limit():
    resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE, ADDRESS_SPACE))


def outcome(reference, path, out, limited):
    first = reading(reference, path, out + ".rgba", limited, {})
    if first != "read":
        return first
    again = reading(reference, path, out + ".perturbed", limited, PERTURBED)
    with open(out + ".rgba", "rb") as a, open(out + ".perturbed", "rb") as b:
        same = a.read() == b.read()
    os.remove(out + ".perturbed")
    return first if again == "read" and same else "unstable: the pixels change with what new memory holds"


# A sanitizer's report must not pass for the reader's own refusal (exit 1).
ASAN_OPTIONS = "exitcode=86:allocator_may_return_null=1:max_allocation_size_mb=2048:detect_leaks=0"
# New memory filled with another byte: glibc's by MALLOC_PERTURB_, the
# sanitizers' allocator (which fills with 0xbe by default) by its own options.
PERTURBED = {"MALLOC_PERTURB_": "165",
             "ASAN_OPTIONS": ASAN_OPTIONS + ":malloc_fill_byte=165:max_malloc_fill_size=16777216"}


def reading(reference, path, out, limited, extra):
    env = dict(os.environ, ASAN_OPTIONS=ASAN_OPTIONS, UBSAN_OPTIONS="exitcode=86")
    env.update(extra)
    try:
        run = subprocess.run([reference, path, "", out], capture_output=True, text=True, errors="replace",
                             timeout=SECONDS, preexec_fn=limit if limited else None, env=env)
    except subprocess.TimeoutExpired:
        return "hung after %d s" % SECONDS
    words = " ".join(run.stderr.split())[-300:]
    if run.returncode == 0:
        return "read"
    if run.returncode == 1:
        return "refused " + words
    return "crashed with status %d %s" % (run.returncode, words)


def main():
    reference, folder, outdir = sys.argv[1:4]
    limited = "--no-address-limit" not in sys.argv[4:]
    os.makedirs(outdir, exist_ok=True)
    for name in os.listdir(outdir):
        os.remove(os.path.join(outdir, name))
    counts = {}
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".exr"):
            continue
        out = os.path.join(outdir, name)
        result = outcome(reference, os.path.join(folder, name), out, limited)
        with open(out + ".reference", "w") as f:
            f.write(result + "\n")
        counts[result.split()[0]] = counts.get(result.split()[0], 0) + 1
    print(", ".join("%s %d" % item for item in sorted(counts.items())))


if __name__ == "__main__":
    main()
