#!/usr/bin/env bash
# Several Octave sessions saving and loading their own files in one folder at
# once; each checks every image it reads back. Then two writers and two
# readers on one name at once: every read must find one whole image, the
# old or the new, never a partial one.
# Usage: concurrent_sessions.sh OCTAVE_CLI MEXDIR [SESSIONS]
set -euo pipefail
octave=$1 mexdir=$2 sessions=${3:-6}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pids=()
for s in $(seq 1 "$sessions"); do
  "$octave" --norc --quiet --no-window-system --no-history --eval "
    addpath('$mexdir');
    for k = 1:40
      img = rand(97, 61 + $s, 3) * 100;
      name = sprintf('$work/s${s}_%d.exr', mod(k, 3));
      halfsave(img, name);
      want = halfload(name);
      if any(abs(want(:) - img(:)) > max(abs(img(:)) * 2^-10, 2^-24))
        error('session $s: image %d is off by more than half rounding', k);
      end
      halfsave(want, name);   % halves come back exactly
      if ! isequal(halfload(name), want)
        error('session $s: image %d came back changed', k);
      end
    end
    printf('session $s done\n');" > "$work/log$s" 2>&1 &
  pids+=($!)
done
failed=0
for s in $(seq 1 "$sessions"); do
  if ! wait "${pids[$((s - 1))]}"; then
    echo "session $s failed:"; cat "$work/log$s"; failed=1
  fi
done
# One name, two writers (images of all 1 and all 2), two readers.
"$octave" --norc --quiet --no-window-system --no-history --eval "addpath('$mexdir'); halfsave(ones(300, 200, 3), '$work/shared.exr')"
pids=()
for w in 1 2; do
  "$octave" --norc --quiet --no-window-system --no-history --eval "
    addpath('$mexdir');
    for k = 1:40
      halfsave($w * ones(300, 200, 3), '$work/shared.exr');
    end" > "$work/writer$w" 2>&1 &
  pids+=($!)
done
for r in 1 2; do
  "$octave" --norc --quiet --no-window-system --no-history --eval "
    addpath('$mexdir');
    seen = [0 0];
    for k = 1:80
      img = halfload('$work/shared.exr');
      v = img(1);
      if ! isequal(size(img), [300 200 3]) || ! all(img(:) == v) || ! any(v == [1 2])
        error('reader $r: read %d found a mixed or partial image', k);
      end
      seen(v) += 1;
    end
    printf('reader $r saw %d of 1 and %d of 2\\n', seen);" > "$work/reader$r" 2>&1 &
  pids+=($!)
done
for k in "${!pids[@]}"; do
  if ! wait "${pids[$k]}"; then
    echo "shared-name session $k failed:"; cat "$work"/writer* "$work"/reader*; failed=1
  fi
done
cat "$work"/reader*
leftover=$(find "$work" -name '.halfsave-*' | wc -l)
if [ "$leftover" -ne 0 ]; then echo "$leftover temporary files left"; failed=1; fi
[ "$failed" -eq 0 ] && echo "$sessions sessions passed"
exit "$failed"
