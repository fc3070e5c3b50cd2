#!/usr/bin/env bash
# halfsave where no privilege helps: a process that may not write a byte
# (ulimit -f 0), a user who may not write a read-only file, and a private
# file's replacement, which must never be open to others. As root the
# user's cases run as nobody (setpriv); otherwise as the caller.
# nobody may not be able to enter the checkout or the build (a clone in
# root's home or in a mktemp -d folder is 0700): the plug-ins and the
# suites are copied into the work folder, which is made enterable, and run
# from there.
# Usage: unprivileged.sh OCTAVE_CLI MEXDIR SUITEDIR
set -euo pipefail
octave=$1
work=$(mktemp -d)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
mexdir=$work/mex suites=$work/suites
cp -R "$2" "$mexdir"
cp -R "$3" "$suites"
chmod -R a+rX "$mexdir" "$suites"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  chown 65534:65534 "$work"
  # The folders above the work folder (TMPDIR's) must let nobody through.
  if ! "${as_user[@]}" test -r "$mexdir/halfsave.mex"; then
    echo "skipped: user nobody cannot reach $work; point TMPDIR at a folder that others may enter (such as /tmp)"
    exit 77
  fi
fi
# Nor may it come back to the folder it was started in.
cd "$work"
run_suite() {
  "${as_user[@]}" "$octave" --norc --quiet --no-window-system --no-history --eval \
    "addpath('$suites'); exit(run_cases('$1', '$mexdir', '$work') > 0)"
}
# An image for the size-limited process, made before the limit.
"${as_user[@]}" "$octave" --norc --quiet --no-window-system --no-history --eval \
  "addpath('$mexdir'); halfsave(magic(6) / 36, '$work/keep.exr')"
(trap '' XFSZ; ulimit -f 0; HALFEXR_KEEP="$work/keep.exr" run_suite size_limit_cases)
# Another user's world-writable file in a sticky folder (as /tmp is):
# writable, but not the user's to replace.
if [ "$(id -u)" -eq 0 ]; then
  mkdir -m 1777 "$work/sticky"
  "$octave" --norc --quiet --no-window-system --no-history --eval "addpath('$mexdir'); halfsave(ones(2), '$work/sticky/theirs.exr')"
  chmod 666 "$work/sticky/theirs.exr"
  export HALFEXR_THEIRS="$work/sticky/theirs.exr"
fi
run_suite save_cases_unprivileged

# The replacement of a 0600 file is created 0600 and only then given the
# old file's bits: the system call that creates it says so.
trace="$work/trace"
"${as_user[@]}" strace -f -qq -e trace=openat,fchmod -o "$trace" "$octave" --norc --quiet --no-window-system --no-history --eval \
  "addpath('$mexdir'); cd('$work'); halfsave(ones(2), 'private.exr'); system('chmod 640 private.exr'); halfsave(ones(3), 'private.exr');"
created=$(grep -E 'halfsave-[0-9a-f]+\.tmp".*O_CREAT' "$trace")
echo "$created"
if [ "$(echo "$created" | wc -l)" -ne 2 ] || ! echo "$created" | tail -1 | grep -q ', 0600)'; then
  echo "the replacement was not created private"; exit 1
fi
grep -q 'fchmod([0-9]*, 0640)' "$trace" || { echo "the replacement did not get the old file's bits"; exit 1; }
echo "replacement created 0600, then given 0640"

# Threads under a limit on the user's processes, which the system counts
# for all of a user's processes at once: as root the cases run as a user
# id of their own (65533) so that no other process moves the count; the
# limit leaves room for the session and some 20 threads, far below the 64
# the cases ask for. timeout: a runaway guard only.
threads_user=("${as_user[@]}")
threads_work="$work/threads"
mkdir "$threads_work"
if [ "$(id -u)" -eq 0 ]; then
  threads_user=(setpriv --reuid=65533 --regid=65533 --clear-groups)
  chown 65533:65533 "$threads_work"
fi
# (Counted from /proc by owner alone: ps, which reads each process's
# memory, was seen to hang on a process stuck elsewhere.)
user_tasks=$( (find /proc/[0-9]*/task -mindepth 1 -maxdepth 1 -uid "$("${threads_user[@]}" id -u)" 2>/dev/null || true) | wc -l)
(ulimit -u $((user_tasks + 24)); cd "$threads_work"; timeout 300 "${threads_user[@]}" "$octave" --norc --quiet \
  --no-window-system --no-history --eval "addpath('$suites'); exit(run_cases('thread_limit_cases', '$mexdir', '$threads_work') > 0)")
