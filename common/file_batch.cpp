#include "file_batch.h"

#include "library_threads.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// What the workers and the calling thread share, under one lock.
struct Shared {
    std::mutex lock;
    std::condition_variable toHost;    // a file is opened, or a worker ended
    std::condition_variable toWorker;  // the host has done a file's step
    size_t next = 0;                   // the next file to take
    size_t count = 0;
    bool stop = false;
    std::deque<size_t> opened;         // waiting for the host's step
    std::vector<char> hosted;          // 1: host(k) succeeded, 2: failed
    size_t done = 0;
    size_t failed = 0;                 // the first failed file, or count
    int running = 0;                   // workers not yet ended
    std::exception_ptr thrown;         // what the step of file thrownAt (count: a tick) threw
    size_t thrownAt = 0;

    void fail(size_t k)
    {
        failed = std::min(failed, k);
        stop = true;
    }
};

// One step of file k, taken without the lock: false when it failed. A step
// may throw all the same: on the host's thread the host raises its errors
// (a host array that did not fit) as exceptions, and anywhere memory may
// run out. An exception must not leave a thread of ours, which would end
// the process, nor leave the calling thread while workers run; so it fails
// the file, and runFileBatch throws it again once every worker is joined,
// when that file is the failure reported.
bool attempt(Shared& s, const std::function<bool(size_t)>& step, size_t k)
{
    try {
        return step(k);
    } catch (...) {
        std::lock_guard<std::mutex> held(s.lock);
        if (!s.thrown || k < s.thrownAt) {
            s.thrown = std::current_exception();
            s.thrownAt = k;
        }
        return false;
    }
}

void work(Shared& s, const FileBatchSteps& steps)
{
    std::unique_lock<std::mutex> held(s.lock);
    while (!s.stop && s.next < s.count) {
        const size_t k = s.next++;
        held.unlock();
        const bool opened = attempt(s, steps.open, k);
        held.lock();
        if (!opened) {
            s.fail(k);
            break;
        }
        s.opened.push_back(k);
        s.toHost.notify_one();
        if (!steps.finish) continue;  // nothing after the host's step: on to the next file
        s.toWorker.wait(held, [&] { return s.hosted[k] != 0; });
        if (s.hosted[k] == 2) break;  // the host's step failed and stopped the batch
        held.unlock();
        const bool finished = attempt(s, steps.finish, k);
        held.lock();
        if (finished) ++s.done;
        else s.fail(k);
    }
    --s.running;
    s.toHost.notify_one();
}

// The calling thread: the host's step of each opened file, and the ticks,
// until every worker has ended.
void serve(Shared& s, const FileBatchSteps& steps, bool& stopped)
{
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(steps.tickSeconds));
    auto nextTick = Clock::now() + period;
    std::unique_lock<std::mutex> held(s.lock);
    while (s.running > 0 || !s.opened.empty()) {
        s.toHost.wait_until(held, nextTick, [&] { return !s.opened.empty() || s.running == 0; });
        // Up to the tick at most: workers may hand over files as fast as
        // the host takes them.
        while (!s.opened.empty() && Clock::now() < nextTick) {
            const size_t k = s.opened.front();
            s.opened.pop_front();
            // Once the batch stops, a file still waiting goes no further,
            // unless it comes before the failure: every file before the
            // one reported ran to its end.
            bool ok = false;
            if (!s.stop || k < s.failed) {
                held.unlock();
                ok = attempt(s, steps.host, k);
                held.lock();
                if (!ok) s.fail(k);
            }
            s.hosted[k] = ok ? 1 : 2;
            if (ok && !steps.finish) ++s.done;
            s.toWorker.notify_all();
        }
        if (Clock::now() >= nextTick) {
            const size_t done = s.done;
            held.unlock();
            // An exception of the tick's is no file's: it comes after theirs.
            const bool goOn = !steps.tick || attempt(s, [&](size_t) { return steps.tick(done); }, s.count);
            held.lock();
            if (!goOn && !s.stop) {
                s.stop = true;
                stopped = true;
            }
            nextTick = Clock::now() + period;
        }
    }
}

}  // namespace

FileBatchResult runFileBatch(size_t count, int threads, const FileBatchSteps& steps)
{
    Shared s;
    s.count = count;
    s.failed = count;
    s.hosted.assign(count, 0);
    // No more than the files, nor than a limit of address space leaves room
    // for: with none, the calling thread runs the batch alone.
    const int workers = threadsThatFit(int(std::min<size_t>(std::max(threads, 1), std::max<size_t>(count, 1))));
    std::vector<std::thread> pool;
    pool.reserve(size_t(workers));
    for (int w = 0; w < workers; ++w) {
        // A thread the system refuses leaves the batch to those that
        // started; with none, the calling thread runs it alone.
        try {
            std::lock_guard<std::mutex> held(s.lock);
            pool.emplace_back(work, std::ref(s), std::cref(steps));
            ++s.running;
        } catch (const std::system_error&) {
            break;
        }
    }
    FileBatchResult result;
    result.failed = count;
    if (pool.empty()) {
        // No thread at all: the files one after another on this one.
        for (size_t k = 0; k < count; ++k) {
            if (!steps.open(k) || !steps.host(k) || (steps.finish && !steps.finish(k))) {
                result.failed = k;
                break;
            }
            ++result.done;
            if (steps.tick && !steps.tick(result.done) && result.done < count) {
                result.stopped = true;
                break;
            }
        }
        return result;
    }
    serve(s, steps, result.stopped);
    for (std::thread& t : pool) t.join();
    if (s.thrown && s.failed == s.thrownAt) std::rethrow_exception(s.thrown);
    result.done = s.done;
    result.failed = s.failed;
    if (steps.tick) steps.tick(s.done);
    return result;
}
