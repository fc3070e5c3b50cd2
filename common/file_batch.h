// Many files in one call, spread over threads of our own, with the steps
// that need the host kept on the calling thread. A file goes through three
// steps: open(k) on a worker (the header, the plan and the checks), host(k)
// on the calling thread (the host's arrays, which only the host's thread
// may make), and finish(k) on the same worker (the pixels). Each worker
// holds one file at a time, so at most `threads` files are in flight
// beside the results.
#pragma once

#include <cstddef>
#include <functional>

struct FileBatchSteps {
    std::function<bool(size_t)> open;    // on a worker; false: the file failed
    std::function<bool(size_t)> host;    // on the calling thread; false: failed
    // On the worker; false: failed. Without one, the worker goes on to its
    // next file once it has handed this one to the host, and the files
    // waiting for the host's step are not bounded by the threads.
    std::function<bool(size_t)> finish;
    // On the calling thread, about every `tickSeconds`, while files are in
    // flight and once at the end: how many files are done. It returns false
    // to stop the batch between files (the user's interrupt).
    std::function<bool(size_t done)> tick;
    double tickSeconds = 0.25;
};

// What became of a batch: the files that finished, the first file in the
// list that failed (count when none did) and whether tick stopped it.
struct FileBatchResult {
    size_t done = 0;
    size_t failed = 0;
    bool stopped = false;
};

// Runs files 0 .. count - 1 over `threads` workers (at least one), taking
// them in list order. Once a file fails or tick asks to stop, no worker
// takes another file; the files in flight end their steps. Every worker is
// joined before it returns. Since files are taken in order, every file
// before the first failure was run, so the failure reported is the first
// in the list whatever the threads' timing. A step that throws fails its
// file; once every worker is joined, its exception is thrown again when
// that file is the failure reported (and a tick's when no file failed).
FileBatchResult runFileBatch(size_t count, int threads, const FileBatchSteps& steps);
