#include "parallel_copy.h"

#include <IlmThreadPool.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>

namespace {

// What the first piece to throw threw. The library's workers run a task
// with no catch around it, so an exception that left a task would end the
// process: every task catches all, and the calling thread throws the
// first once every task has ended.
class FirstFailure {
public:
    void keep(std::exception_ptr thrown)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!first_) first_ = std::move(thrown);
        failed_ = true;
    }
    // Pieces that have not started yet once one has failed are skipped.
    bool failed() const { return failed_; }
    void rethrow() const
    {
        if (first_) std::rethrow_exception(first_);
    }

private:
    std::mutex mutex_;
    std::exception_ptr first_;
    std::atomic<bool> failed_{false};
};

// One piece of a copy as a task of the library's global pool.
class CopyTask : public IlmThread::Task {
public:
    CopyTask(IlmThread::TaskGroup* group, FirstFailure& failure, std::function<void()> piece)
        : Task(group), failure_(failure), piece_(std::move(piece))
    {
    }
    void execute() override
    {
        if (failure_.failed()) return;
        try {
            piece_();
        } catch (...) {
            failure_.keep(std::current_exception());
        }
    }

private:
    FirstFailure& failure_;
    std::function<void()> piece_;
};

}  // namespace

void forPiecesOnThreads(int64_t begin, int64_t end, int64_t step, int threads,
                        const std::function<void(int64_t, int64_t)>& copy)
{
    if (threads <= 1 || end - begin < 2 * step) {
        if (begin < end) copy(begin, end);
        return;
    }
    const int64_t pieces = 2 * int64_t(threads);
    const int64_t length = std::max<int64_t>(step, ((end - begin) / pieces + step - 1) / step * step);
    FirstFailure failure;  // outlives the group, which waits for every task
    {
        IlmThread::TaskGroup group;
        for (int64_t at = begin; at < end; at += length) {
            const int64_t stop = std::min(end, at + length);
            IlmThread::ThreadPool::addGlobalTask(new CopyTask(&group, failure, [&copy, at, stop] { copy(at, stop); }));
        }
    }
    failure.rethrow();
}
