#!/bin/bash
# Ctrl-C during a batch of halfload, halfinfo and halfsave, as an interactive
# session gets it (SIGINT): the call stops between files, raising the host's
# interrupt, no thread of the call is left, nothing is assigned, the save
# says which files it had written, and the session goes on and reads the
# same files again.
# interrupt_batch.sh OCTAVE_CLI MEX_DIR
set -u
octave=$1
mexdir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# One session reading its commands from a pipe, as a terminal's would come;
# each command that waits for the interrupt says so in a file first.
mkfifo commands
"$octave" --norc --quiet --no-window-system --no-history --interactive <commands >out.log 2>&1 &
session=$!
exec 3>commands
cat >&3 <<OCTAVE
addpath('$mexdir');
names = arrayfun(@(k) sprintf('f%03d.exr', k), 1:300, 'UniformOutput', false);
for k = 1:numel(names), halfsave(rand(200, 300, 3), names{k}, 'Compression', 'piz'); end
threads = @() numel(dir('/proc/self/task')) - 2;
pause(1); before = threads();
OCTAVE
interrupt_during() {  # $1: a call of some seconds, with its progress line, that sets x
  echo "fclose(fopen('waiting', 'w')); tic; $1;" >&3
  # The session runs its commands in turn; a slow build (the sanitizers) may
  # take minutes to reach this one.
  for _ in $(seq 5000); do [ -e waiting ] && break; sleep 0.1; done
  rm -f waiting
  sleep 0.8
  kill -INT "$session"
  echo "printf('stopped after %.1f s\n', toc); printf('assigned %d\n', exist('x', 'var')); pause(0.5); printf('threads left %d\n', threads() - before);" >&3
}
interrupt_during "x = halfload(repmat(names, 1, 20), 'Threads', 4, 'Progress', true)"
interrupt_during "x = halfinfo(repmat(names, 1, 1000), 'Threads', 4, 'Progress', true)"
interrupt_during "halfsave(repmat({rand(100, 150, 3)}, 1, 5000), arrayfun(@(k) sprintf('s%04d.exr', k), 1:5000, 'UniformOutput', false), 'Threads', 4, 'Progress', true); x = 1"
cat >&3 <<OCTAVE
y = halfload(names(1:3), 'Threads', 4);
printf('read again %d\n', isequal(y{3}, halfload(names{3})));
exit(0)
OCTAVE
exec 3>&-
wait "$session"
status=$?
cat out.log
fail() { echo "FAIL: $*"; exit 1; }
[ "$status" -eq 0 ] || fail "the session ended with status $status"
# (Lines start with the session's prompt.)
[ "$(grep -c 'stopped after' out.log)" -eq 3 ] || fail "not both calls were interrupted and the session went on"
# The last progress line of each call shows it stopped short.
for total in 6000 300000 5000; do
  last=$(grep -o "[0-9]* of $total files" out.log | tail -1 | cut -d' ' -f1)
  [ -n "$last" ] && [ "$last" -lt "$total" ] || fail "the call over $total files ran to $last of them"
done
[ "$(grep -c 'assigned 0' out.log)" -eq 3 ] || fail "an interrupted call assigned its result"
# The save says which files it had written, on a line of its own.
grep -Eq '^halfsave: stopped by the interrupt; the files written, each whole: 1 to [0-9]+' out.log ||
  fail "the interrupted save did not say which files it had written"
[ "$(grep -c 'threads left 0' out.log)" -eq 3 ] || fail "threads of an interrupted call were left"
grep -q 'read again 1' out.log || fail "the session did not read the files again"
echo "the three batches stopped on the interrupt, leaving nothing"
