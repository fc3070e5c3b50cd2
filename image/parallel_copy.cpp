#include "parallel_copy.h"

#include <IlmThreadPool.h>

#include <algorithm>
#include <functional>

namespace {

// One piece of a copy as a task of the library's global pool.
class CopyTask : public IlmThread::Task {
public:
    CopyTask(IlmThread::TaskGroup* group, std::function<void()> piece) : Task(group), piece_(std::move(piece)) {}
    void execute() override { piece_(); }

private:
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
    IlmThread::TaskGroup group;  // its destructor waits for the tasks
    for (int64_t at = begin; at < end; at += length) {
        const int64_t stop = std::min(end, at + length);
        IlmThread::ThreadPool::addGlobalTask(new CopyTask(&group, [&copy, at, stop] { copy(at, stop); }));
    }
}
