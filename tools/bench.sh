#!/usr/bin/env bash
# Builds with the benchmarks and runs them: the copies against memcpy, the
# whole calls in octave-cli against the library alone and the host's own
# cost, OpenImageIO single-threaded on the same image, and peak memory.
# Usage: tools/bench.sh [ROUNDS]   (default 7)
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
# shellcheck disable=SC2086
ensure_packages $HALFEXR_TEST_PACKAGES
build_halfexr build -DHALFEXR_BENCH=ON
rounds=${1:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
height=2538 width=3720
mex=$PWD/build/mex benchmex=$PWD/build/bench/mex
octave() { octave-cli --norc --quiet --no-window-system --no-history --eval "addpath('$PWD/bench'); $1"; }

echo "== copies (Google Benchmark; bytes are the host samples plus the pixel records)"
build/bench/copy_bench --benchmark_min_time=0.5
echo "== whole calls"
octave "whole_call('$mex', '$benchmex', '$work', $height, $width, $rounds)"
echo "== the same image through OpenImageIO"
/usr/bin/python3 bench/oiio_peer.py "$work/ours.exr" "$work" "$rounds"
echo "== threads, and OpenImageIO with its default threads"
octave "thread_speed('$mex', '$work', $height, $width, $rounds)"
/usr/bin/python3 bench/oiio_peer.py "$work/threads.exr" "$work" "$rounds" default
echo "== 32 frames of 1920 x 1080 in one call, in a loop and through parcellfun"
octave "batch_speed('$mex', '$work', 32, $rounds)"
echo "== each compression"
octave "compressions('$mex', '$work', $height, $width, $rounds)"
echo "== one channel of a 20-channel file against its colour"
octave "channel_speed('$mex', '$work', $height, $width, $rounds)"
echo "== halfinfo against halfload"
octave "info_speed('$mex', '$work', $height, $width, $rounds)"
echo "== one part of a 10-part file against a file of its own"
octave "part_of_many('$mex', '$work', $height, $width, $rounds)"
echo "== 'Class', 'Region' and 'Level' against the whole load"
octave "read_options('$mex', '$work', $height, $width, $rounds)"
echo "== a render interrupted halfway, with 'Missing', against the same chunks of the whole file and the fill"
octave "incomplete_speed('$mex', '$work', $height, $width, $rounds)"
echo "== 'Class', 'single' against its floor: the library's decode and the host's zeros"
octave "class_floor('$mex', '$benchmex', '$work', $height, $width, $rounds)"
echo "== large headers, against OpenImageIO reading the same files"
/usr/bin/python3 bench/oiio_headers.py make-parts "$work/parts.exr" 20000
octave "header_speed('$mex', '$work', 3)"
/usr/bin/python3 bench/oiio_headers.py 3 "$work"/{comment,preview,parts,names}.exr
echo "== the layout options beside the two-argument save; an append beside copying the file"
octave "layout_speed('$mex', '$work', $height, $width, $rounds)"
echo "== a 2 x 3 image of 1,000 to 100,000 channels, beside exrheader on the same file"
octave "channel_count('$mex', '$work', [1000 10000 100000], 3)"
echo "== a save of 1 x 1 tiles against its load"
octave "tiny_tiles('$mex', '$work', 2000, $rounds)"
octave "tiny_tiles('$mex', '$work', 1000, $rounds, 4)"
echo "  zlib alone for one chunk of 6 and 64 bytes: a stream set up each time, as OpenEXR's ZIP does, and one kept"
build/bench/zlib_chunk --benchmark_min_time=0.5
echo "== small calls: the plug-ins as built, behind function files in front of them, and with the package's exit step"
octave "front_cost('$mex', '$work', 2000, $rounds)"
echo "== the instructions of a small call, by callgrind: as built, behind the least front, with the exit step"
octave "call_instructions('$mex', '$work', 1000)"
echo "== deep samples: halfload 'Deep', 'samples' and halfsave of its struct, each round beside OpenImageIO on the same file"
octave "deep_speed('prepare', '$mex', '$work', 1080, 1920, 1)"
octave "deep_speed('speed', '$mex', '$work', 1080, 1920, $rounds)"
echo "  peak resident memory (kB), one call a session: holding the struct, and reading it"
for what in image load; do
  /usr/bin/time -f "  deep_$what %M" octave-cli --norc --quiet --no-window-system --no-history \
    --eval "addpath('$PWD/bench'); deep_speed('$what', '$mex', '$work', 1080, 1920, 1)" 2>&1 | grep "^  deep_$what"
done
echo "== peak resident memory (kB), one call a session"
octave "peak_memory('prepare', '$mex', '$benchmex', '$work', $height, $width)" >/dev/null
for what in image save create load load_single comment save_comment; do
  /usr/bin/time -f "  $what %M" octave-cli --norc --quiet --no-window-system --no-history \
    --eval "addpath('$PWD/bench'); peak_memory('$what', '$mex', '$benchmex', '$work', $height, $width)" 2>&1 |
    grep "^  $what"
done
echo "  (a pixel buffer is $((height * width * 8 / 1024)) kB)"
