"""OpenImageIO, one thread (or, with THREADS "default", its own default of
every processor), writing and reading the same image with the same
settings (half R, G, B, PIZ, scan lines): the tool a user would pick instead.
Usage: /usr/bin/python3 oiio_peer.py SOURCE.exr WORKDIR ROUNDS [THREADS]
Prints the median and range of each in seconds."""
import statistics
import sys
import time

import numpy
import OpenImageIO as oiio


def main():
    source, work, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
    if (sys.argv[4] if len(sys.argv) > 4 else "1") != "default":
        oiio.attribute("threads", 1)
        oiio.attribute("exr_threads", 1)
    pixels = oiio.ImageInput.open(source).read_image(format="float")  # H x W x 3 float32, as a user holds it
    height, width = pixels.shape[:2]
    target = work + "/oiio.exr"
    writes, reads, reads_double = [], [], []
    for _ in range(rounds):
        start = time.perf_counter()
        out = oiio.ImageOutput.create(target)
        layout = oiio.ImageSpec(width, height, 3, "half")
        layout.attribute("compression", "piz")
        out.open(target, layout)
        out.write_image(pixels)
        out.close()
        writes.append(time.perf_counter() - start)
        start = time.perf_counter()
        image = oiio.ImageInput.open(target)
        back = image.read_image(format="float")
        image.close()
        reads.append(time.perf_counter() - start)
        assert back.shape == pixels.shape
        # doubles, as halfload returns them
        start = time.perf_counter()
        image = oiio.ImageInput.open(target)
        back = image.read_image(format="double")
        image.close()
        reads_double.append(time.perf_counter() - start)
    for label, times in (("OpenImageIO write from float32", writes), ("OpenImageIO read into float32", reads),
                         ("OpenImageIO read into float64", reads_double)):
        print(f"  {label:34s} {statistics.median(times):.4f} [{min(times):.4f} {max(times):.4f}]")


if __name__ == "__main__":
    main()
