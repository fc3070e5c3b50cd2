"""OpenImageIO on hostile headers, the reader a user would compare with:
for each file, the median of ROUNDS opens that read every part's header
and the first part's pixels. Also writes the many-part file, which
halfsave cannot.
Usage: /usr/bin/python3 oiio_headers.py make-parts FILE COUNT
       /usr/bin/python3 oiio_headers.py ROUNDS FILE...
"""
import statistics
import sys
import time

import numpy
import OpenImageIO as oiio


def make_parts(path, count):
    """COUNT one-pixel RGB half parts, each with its own name."""
    headers = []
    for k in range(count):
        header = oiio.ImageSpec(1, 1, 3, "half")
        header.attribute("oiio:subimagename", f"part{k}")
        headers.append(header)
    out = oiio.ImageOutput.create(path)
    out.open(path, headers)
    pixel = numpy.zeros((1, 1, 3), numpy.float32)
    for k in range(count):
        if k:
            out.open(path, headers[k], "AppendSubimage")
        out.write_image(pixel)
    out.close()


def read_all(path):
    image = oiio.ImageInput.open(path)
    parts = 0
    while image.seek_subimage(parts, 0):
        parts += 1
    image.seek_subimage(0, 0)
    image.read_image(format="float")
    image.close()
    return parts


def main():
    if sys.argv[1] == "make-parts":
        make_parts(sys.argv[2], int(sys.argv[3]))
        return
    oiio.attribute("threads", 1)
    oiio.attribute("exr_threads", 1)
    rounds = int(sys.argv[1])
    for path in sys.argv[2:]:
        times = []
        for _ in range(rounds):
            start = time.perf_counter()
            read_all(path)
            times.append(time.perf_counter() - start)
        print(f"  {path.split('/')[-1]:28s} OpenImageIO {statistics.median(times):.3f} s")


if __name__ == "__main__":
    main()
