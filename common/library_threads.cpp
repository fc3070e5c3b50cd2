#include "library_threads.h"

#include <ImfThreading.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>

#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

// setGlobalThreadCount without exceptions: false when a thread did not
// start.
bool setCount(int count) noexcept
{
    try {
        Imf::setGlobalThreadCount(count);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

// Each thread takes its stack (8 MB by default) and, in glibc, an arena of
// its own for its allocations, reserved at 64 MB. Under a limit of address
// space 250 and 300 threads took all the room there was, and the call's
// own buffers and the library's then failed; a worker thread of the
// library's that cannot have memory for the words of what failed ends the
// process, and so does one of ours that glibc cannot give its thread-local
// data (300 threads under 1 GB). So the threads take at most half of what
// is left, and without a limit (or where the size cannot be read, off
// Linux) as many as asked.
int threadsThatFit(int count)
{
#ifdef __linux__
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return count;
    unsigned long long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return count;
    const bool read = std::fscanf(statm, "%llu", &pages) == 1;
    std::fclose(statm);
    const uint64_t used = uint64_t(pages) * uint64_t(sysconf(_SC_PAGESIZE));
    if (!read || used >= limit.rlim_cur) return 0;
    rlimit stack{};
    const uint64_t stackBytes = getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY
                                    ? uint64_t(stack.rlim_cur)
                                    : uint64_t(8) << 20;
    const uint64_t perThread = stackBytes + (uint64_t(64) << 20);
    return int(std::min<uint64_t>(uint64_t(count), (uint64_t(limit.rlim_cur) - used) / 2 / perThread));
#else
    return count;
#endif
}

// The library makes a new pool by constructing it with all its threads; a
// constructor that fails part way leaves the threads it started blocked
// for the life of the process, out of anyone's reach (measured: 38 of 64
// under a limit of 40 processes). Growing a pool that exists instead keeps
// every thread it started in the pool, however far it got. So the pool is
// made with one thread and then grown; if the system refuses some, the
// call goes on with those that started, and the destructor's setting back
// joins them all.
LibraryThreads::LibraryThreads(int count) noexcept
{
    count = threadsThatFit(count);
    if (count <= 1) return;
    previous_ = Imf::globalThreadCount();
    if (!setCount(1)) {
        setCount(previous_);
        return;
    }
    setCount(count);  // on failure the pool keeps those it could start
    count_ = Imf::globalThreadCount();
    if (count_ <= 1) {
        setCount(previous_);
        count_ = 0;
    }
}

LibraryThreads::~LibraryThreads()
{
    // Back to the count from before the call; should the system refuse
    // some of those threads now, the pool keeps the ones it could start.
    if (count_) setCount(previous_);
}
