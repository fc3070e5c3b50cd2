"""OpenImageIO on the deep file of bench/deep_speed.m, one thread: its
native deep read (ImageInput.read_native_deep_image) and its deep write
(ImageOutput.write_deep_image) of the same samples with the same settings
(channels R, G, B, A of half and Z of float, ZIPS, scan lines).
Usage: /usr/bin/python3 deep_peer.py SOURCE.exr WORKDIR ROUNDS
Prints the median and range of each in seconds; bench/deep_speed.m runs it a
round at a time beside each of its own rounds."""
import statistics
import sys
import time

import OpenImageIO as oiio


def main():
    source, work, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
    oiio.attribute("threads", 1)
    oiio.attribute("exr_threads", 1)
    target = work + "/oiio_deep.exr"
    reads, writes = [], []
    for _ in range(rounds):
        start = time.perf_counter()
        image = oiio.ImageInput.open(source)
        image_spec = image.spec()
        deep = image.read_native_deep_image()
        image.close()
        reads.append(time.perf_counter() - start)
        start = time.perf_counter()
        out = oiio.ImageOutput.create(target)
        image_spec.attribute("compression", "zips")
        out.open(target, image_spec)
        out.write_deep_image(deep)
        out.close()
        writes.append(time.perf_counter() - start)
    for name, times in [("read_native_deep_image", reads), ("write_deep_image", writes)]:
        print(f"  OpenImageIO {name:24s} {statistics.median(times):.3f} s ({min(times):.3f} - {max(times):.3f})")


if __name__ == "__main__":
    main()
