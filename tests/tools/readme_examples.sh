#!/usr/bin/env bash
# Runs every ```matlab block of the users' pages as a user would paste it:
# each alone, in a fresh octave-cli session, in an empty folder of its own,
# with the built plug-ins on the path. A block must run without an error and
# parse in MATLAB too (check_matlab_syntax.py). The failures name the page
# and the line the block starts on.
#
# Usage: readme_examples.sh OCTAVE_CLI MEX_DIR PYTHON SYNTAX_CHECKER WORK_DIR PAGE...
set -uo pipefail
octave=$1
mex=$2
python=$3
checker=$4
work=$5
shift 5

rm -rf "$work"
mkdir -p "$work/blocks"
failed=0

# Writes each block of page $1 to blocks/PAGE_LINE.m, LINE being the block's
# first line of code; prints the files made.
extract() {
  local page=$1 stem
  stem=$(basename "$page" .md)
  awk -v dir="$work/blocks" -v stem="$stem" '
    /^```matlab[[:space:]]*$/ { file = sprintf("%s/%s_%d.m", dir, stem, NR + 1); printf "" > file; print file; inside = 1; next }
    /^```/ && inside { close(file); inside = 0; next }
    inside { print > file }
    END { if (inside) { print "unterminated block in " FILENAME > "/dev/stderr"; exit 1 } }' "$page"
}

for page in "$@"; do
  if ! blocks=$(extract "$page"); then
    failed=1
    continue
  fi
  if [ -z "$blocks" ]; then
    # A page listed here holds examples; none found means the fence changed.
    echo "FAIL $page: no \`\`\`matlab block found"
    failed=1
    continue
  fi
  for block in $blocks; do
    where="$(basename "$page"):$(basename "$block" .m | sed 's/.*_//')"
    if ! problems=$("$python" "$checker" "$block"); then
      echo "$problems"
      echo "FAIL $where: the block does not parse in MATLAB"
      failed=1
    fi
    folder="$work/run/$(basename "$block" .m)"
    mkdir -p "$folder"
    if (cd "$folder" && "$octave" --norc --quiet --no-window-system --no-history \
          --eval "addpath('$mex'); source('$block');"); then
      echo "ok   $where"
    else
      echo "FAIL $where: the block raised an error (above)"
      failed=1
    fi
  done
done
exit $failed
