#!/usr/bin/python3
"""Watches the threads of another process while it makes a call: from the
threads there are when it starts until the file STOP appears. Writes the
file READY once it has seen the threads there were before, and then into
OUT "PEAK TICKS": the most threads alive at once that were not there
before, and the processor time (user and system, in clock ticks) those
threads had used when last seen. So a call that leaves its work to worker
threads shows them and the work they did, though every thread has been
joined by the time it returns.

Usage: watch_threads.py PID READY STOP OUT
"""
import os
import sys
import time


def thread_ids(task):
    try:
        return set(os.listdir(task))
    except FileNotFoundError:
        return set()


def ticks(task, tid):
    """utime + stime of a thread, or None once it has gone. The name in
    parentheses may hold spaces: the fields are counted after it."""
    try:
        with open(f"{task}/{tid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return None
    return int(fields[11]) + int(fields[12])


def main(pid, ready, stop, out):
    task = f"/proc/{pid}/task"
    before = thread_ids(task)
    open(ready, "w").close()
    peak, used = 0, {}
    # Until the call is over, and then once more for the threads' last ticks.
    while True:
        done = os.path.exists(stop)
        new = thread_ids(task) - before
        peak = max(peak, len(new))
        for tid in new:
            seen = ticks(task, tid)
            if seen is not None:
                used[tid] = seen
        if done:
            break
        time.sleep(0.0002)
    with open(out + ".part", "w") as f:
        f.write(f"{peak} {sum(used.values())}\n")
    os.rename(out + ".part", out)


if __name__ == "__main__":
    main(int(sys.argv[1]), *sys.argv[2:5])
