// The library's worker threads for the length of one call. OpenEXR runs
// its chunk work on one global thread pool; a host may unload a plug-in at
// any time, so no thread of ours may outlive the call that started it.
#pragma once

#include <algorithm>

class LibraryThreads {
public:
    // count > 1 sets the global pool to count threads, or to as many as
    // a limit of address space leaves room for; 0 and 1 leave it alone.
    // Should the threads not start, the call goes on without them.
    explicit LibraryThreads(int count) noexcept;
    // Puts the pool back as it was: setting it back to no threads joins
    // every thread it started.
    ~LibraryThreads();
    LibraryThreads(const LibraryThreads&) = delete;
    LibraryThreads& operator=(const LibraryThreads&) = delete;

    // What to pass to the library's files as numThreads: the count in use,
    // or 0 when the work stays on the calling thread.
    int count() const { return count_; }

private:
    int previous_ = 0;
    int count_ = 0;
};

// How many of count threads a limit of address space (ulimit -v) leaves
// room for, from 0; count without a limit. Every thread a call starts, the
// library's and its own, keeps to it.
int threadsThatFit(int count);

// The chunks or tiles that the library's reader or writer of a part opened
// with numThreads works on side by side: it keeps two buffers a thread,
// and one without threads. A call of its given more reuses a buffer, and
// so the buffer's compressor, before it reports what failed in the
// buffer's last use; a DWA compressor that could not have its buffer is
// left without one, and the next chunk it took crashed (measured under a
// limit of address space, reading DWAA tiles on 16 threads). So no call
// hands the library more than this.
inline int chunksAtOnce(int numThreads) { return std::max(1, 2 * numThreads); }
