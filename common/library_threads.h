// The library's worker threads for the length of one call. OpenEXR runs
// its chunk work on one global thread pool; a host may unload a plug-in at
// any time, so no thread of ours may outlive the call that started it.
#pragma once

class LibraryThreads {
public:
    // count > 1 sets the global pool to count threads; 0 and 1 leave it
    // alone. Should the threads not start, the call goes on without them.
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
