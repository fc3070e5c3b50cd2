#!/usr/bin/env bash
# The system's write calls of a save, counted by strace: an image of
# 1 x 1 tiles, whose file the library hands over a few bytes at a time (a
# tile's coordinates, its size, its data), and an append after it, which
# copies each of those tiles, must reach the file in a few large writes.
# The bound is generous (the 8.5 MB file takes about ten): without the
# stream's buffer the save alone made two million.
# Usage: write_calls.sh OCTAVE_CLI MEXDIR
set -euo pipefail
octave=$1 mexdir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bound=1000
failed=0
count_writes() {  # count_writes WHAT CODE
  strace -f -qq -c -e trace=write -o "$work/count" "$octave" --norc --quiet --no-window-system --no-history \
    --eval "addpath('$mexdir'); $2" > /dev/null
  local calls
  calls=$(awk '$NF == "write" { print $4 }' "$work/count")
  calls=${calls:-0}
  echo "$1: $calls write calls"
  if [ "$calls" -gt "$bound" ]; then echo "  more than $bound"; failed=1; fi
}
count_writes "500 x 500 of 1 x 1 tiles" \
  "halfsave(rand(500, 500, 3), '$work/tiles.exr', 'Tiles', [1 1], 'Channels', {'R', 'G', 'B'}, 'Compression', 'none', 'PartName', 'tiles')"
count_writes "a part appended after them" \
  "halfsave(ones(2), '$work/tiles.exr', 'PartName', 'more', 'Append', true)"
# The files are whole: both parts read back.
"$octave" --norc --quiet --no-window-system --no-history --eval "
  addpath('$mexdir');
  if ! isequal(size(halfload('$work/tiles.exr', 'Part', 'tiles')), [500 500 3]) || ! isequal(halfload('$work/tiles.exr', 'Part', 'more'), ones(2, 2, 3))
    error('the parts did not read back');
  end" || failed=1
exit "$failed"
