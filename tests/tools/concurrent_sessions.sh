#!/usr/bin/env bash
# Several Octave sessions saving and loading their own files in one folder at
# once; each checks every image it reads back. Then two writers and two
# readers on one name at once: every read must find one whole image, the
# old or the new, never a partial one. Then appends of one file at once:
# every part appended must be there at the end, and a plain save among
# them is never undone by an append that read the file before it. Last, a
# session killed while it saves leaves its temporary file, and a later
# failed save in that folder says so.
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

# Each session appends parts of its own names to one file, all at once; the
# parts' pixels say whose they are.
appends=4
"$octave" --norc --quiet --no-window-system --no-history --eval "
  addpath('$mexdir');
  halfsave(rand(300, 200, 3), '$work/parts.exr', 'PartName', 'base');
  base = halfload('$work/parts.exr');
  save('-binary', '$work/base.mat', 'base');"
pids=()
for s in $(seq 1 "$sessions"); do
  "$octave" --norc --quiet --no-window-system --no-history --eval "
    addpath('$mexdir');
    for k = 1:$appends
      halfsave(($s * 10 + k) * ones(30, 20, 3), '$work/parts.exr', 'PartName', sprintf('s$s-%d', k), 'Append', true);
    end" > "$work/append$s" 2>&1 &
  pids+=($!)
done
for s in $(seq 1 "$sessions"); do
  if ! wait "${pids[$((s - 1))]}"; then
    echo "append session $s failed:"; cat "$work/append$s"; failed=1
  fi
done
"$octave" --norc --quiet --no-window-system --no-history --eval "
  addpath('$mexdir');
  info = halfinfo('$work/parts.exr');
  names = {info.Name};
  for s = 1:$sessions
    for k = 1:$appends
      name = sprintf('s%d-%d', s, k);
      if ! any(strcmp(names, name))
        error('part %s is lost: the file holds %d parts of %d', name, numel(names), 1 + $sessions * $appends);
      end
      if ! isequal(halfload('$work/parts.exr', 'Part', name), (s * 10 + k) * ones(30, 20, 3))
        error('part %s holds pixels of another', name);
      end
    end
  end
  load('$work/base.mat', 'base');
  if ! isequal(halfload('$work/parts.exr', 'Part', 'base'), base)
    error('the base part changed');
  end
  printf('%d parts appended at once, none lost\n', numel(names) - 1);" || failed=1

# One session saves the file plainly, again and again, while the others
# append to it: before each save it finds its last one, appended to or
# not, never an older one that an append read before that save.
"$octave" --norc --quiet --no-window-system --no-history --eval "addpath('$mexdir'); halfsave(zeros(200, 150, 3), '$work/mixed.exr', 'PartName', 'base')"
pids=()
for s in $(seq 2 "$sessions"); do
  "$octave" --norc --quiet --no-window-system --no-history --eval "
    addpath('$mexdir');
    k = 0;
    while ! exist('$work/mixed.done', 'file') && k < 400
      k += 1;
      halfsave(rand(100, 150, 3), '$work/mixed.exr', 'PartName', sprintf('a$s-%d', k), 'Append', true);
    end" > "$work/mixed$s" 2>&1 &
  pids+=($!)
done
"$octave" --norc --quiet --no-window-system --no-history --eval "
  addpath('$mexdir');
  for k = 1:30
    last = halfload('$work/mixed.exr', 'Part', 'base');
    if ! isequal(last, (k - 1) * ones(200, 150, 3))
      fclose(fopen('$work/mixed.done', 'w'));
      error('save %d of the base was undone: the file holds %g', k - 1, last(1));
    end
    halfsave(k * ones(200, 150, 3), '$work/mixed.exr', 'PartName', 'base');
    pause(0.02);
  end
  fclose(fopen('$work/mixed.done', 'w'));
  printf('30 plain saves among appends, none undone\n');" > "$work/plain" 2>&1 || failed=1
cat "$work/plain"
for k in "${!pids[@]}"; do
  if ! wait "${pids[$k]}"; then
    echo "appending session $((k + 2)) failed:"; cat "$work/mixed$((k + 2))"; failed=1
  fi
done

leftover=$(find "$work" -name '.halfsave-*' | wc -l)
if [ "$leftover" -ne 0 ]; then echo "$leftover temporary files left"; failed=1; fi

# A session killed in the middle of a save leaves its temporary file, which
# no save is writing; a later save that fails in that folder says so.
# (The save may finish between the sight of its file and the kill: then
# again.)
mkdir "$work/killed" "$work/killed/folder.exr"
for attempt in 1 2 3; do
  "$octave" --norc --quiet --no-window-system --no-history --eval "
    addpath('$mexdir');
    img = rand(2000, 2000, 3);
    while true
      halfsave(img, '$work/killed/big.exr', 'Compression', 'none');
    end" > "$work/killed.log" 2>&1 &
  saver=$!
  for k in $(seq 1 600); do
    [ -n "$(find "$work/killed" -name '.halfsave-*.tmp')" ] && break
    sleep 0.05
  done
  kill -KILL "$saver"
  wait "$saver" 2>/dev/null || true
  left=$(find "$work/killed" -name '.halfsave-*.tmp' | wc -l)
  [ "$left" -ne 0 ] && break
done
if [ "$left" -ne 1 ]; then
  echo "the killed save left $left temporary files, not 1"; cat "$work/killed.log"; failed=1
fi
"$octave" --norc --quiet --no-window-system --no-history --eval "
  addpath('$mexdir');
  try
    halfsave(ones(2), '$work/killed/folder.exr');
    error('a save over a folder succeeded');
  catch err
    if ! strcmp(err.identifier, 'halfsave:writeFailed') || isempty(strfind(err.message, ...
        'the folder holds 1 file .halfsave-*.tmp that no save is writing, left by a save that was killed')) ...
        || isempty(strfind(err.message, 'it can be removed'))
      error('the failure does not name the leftover: %s', err.message);
    end
    printf('%s\n', err.message);
  end" || failed=1
find "$work/killed" -name '.halfsave-*.tmp' -delete

[ "$failed" -eq 0 ] && echo "$sessions sessions passed"
exit "$failed"
