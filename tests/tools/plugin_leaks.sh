#!/usr/bin/env bash
# Runs every failing and succeeding call of the plug-ins in one session under
# valgrind's memcheck. The host leaks a little of its own while it starts (in
# its interpreter's constructor, and a block more or less from run to run),
# and Octave 7 loses the dimensions and class name that it caches for each
# cell element or struct field a plug-in asks about (mxGetCell and
# mxGetField arrays: mxArray_octave_value::get_dimensions and
# get_class_name); every other lost block is reported and fails the test.
# Usage: plugin_leaks.sh OCTAVE_CLI MEXDIR SUITEDIR FUZZDIR
set -euo pipefail
octave=$1 mexdir=$2 suites=$3 fuzz=$4
log=$(mktemp)
trap 'rm -f "$log"' EXIT
valgrind --leak-check=full --show-leak-kinds=definite,indirect --num-callers=60 \
  "$octave" --norc --quiet --no-window-system --no-history \
  --eval "addpath('$suites'); leak_loop('$mexdir', '$fuzz', 10)" >/dev/null 2>"$log"
grep -E "(definitely|indirectly) lost:" "$log" | sed 's/^==[0-9]*== */valgrind: /'
# Loss records are blocks of lines between blank "==pid==" lines.
sed 's/^==[0-9]*== \{0,1\}//' "$log" | awk '
  /lost in loss record/ { record = $0 "\n"; inrecord = 1; next }
  inrecord && /^$/ { if (record !~ /octave::interpreter::interpreter\(/ &&
                         record !~ /mxArray_octave_value::get_(dimensions|class_name)\(\) const/) {
                       printf "%s\n", record; found++ }
                     inrecord = 0; next }
  inrecord { record = record $0 "\n" }
  END { if (found) { printf "%d loss records outside the host start-up\n", found; exit 1 }
        print "no memory lost outside the host start-up" }'
