#include "library_threads.h"

#include <ImfThreading.h>

#include <exception>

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
