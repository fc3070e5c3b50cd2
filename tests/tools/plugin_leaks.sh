#!/usr/bin/env bash
# Runs every failing and succeeding call of both plug-ins under valgrind's
# memcheck, once for few rounds and once for many. The host leaks a fixed
# amount of its own at start-up; anything the plug-ins leak grows with the
# rounds, so the two totals of definitely and indirectly lost bytes must match.
# Usage: plugin_leaks.sh OCTAVE_CLI MEXDIR SUITEDIR FUZZDIR
set -euo pipefail
octave=$1 mexdir=$2 suites=$3 fuzz=$4
lost() {
  valgrind --leak-check=full --num-callers=40 "$octave" --norc --quiet --no-window-system \
    --eval "addpath('$suites'); leak_loop('$mexdir', '$fuzz', $1)" >/dev/null 2>"$log"
  grep -E "(definitely|indirectly) lost:" "$log" | sed 's/^==[0-9]*== *//' | tr '\n' ' '
}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
few=$(lost 2)
many=$(lost 12)
echo "2 rounds:  $few"
echo "12 rounds: $many"
if [ "$few" != "$many" ]; then
  echo "memory lost grows with the number of calls; the loss records of the long run:"
  grep -A12 "lost in loss record" "$log" | head -200
  exit 1
fi
