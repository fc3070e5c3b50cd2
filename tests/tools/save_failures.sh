#!/usr/bin/env bash
# Real write failures for halfsave: small and read-only tmpfs mounts.
# Mounting needs root; elsewhere the test is skipped (exit 77).
# Usage: save_failures.sh OCTAVE_CLI MEXDIR SUITEDIR
set -euo pipefail
octave=$1 mexdir=$2 suites=$3
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: mounting file systems needs root"
  exit 77
fi
work=$(mktemp -d)
cleanup() {
  umount "$work/full" "$work/readonly" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/full" "$work/readonly"
mount -t tmpfs -o size=256k halfexr-full "$work/full"
mount -t tmpfs -o size=256k halfexr-readonly "$work/readonly"

run_suite() {
  "$octave" --norc --quiet --no-window-system --no-history --eval \
    "addpath('$suites'); exit(run_cases('$1', '$mexdir', '$work') > 0)"
}
# An image for the read-only mount.
"$octave" --norc --quiet --no-window-system --no-history --eval \
  "addpath('$mexdir'); halfsave(magic(6) / 36, '$work/readonly/keep.exr')"
mount -o remount,ro "$work/readonly"

run_suite save_failure_cases
