#include "parallel_copy.h"

#include <IlmThreadPool.h>

#include <algorithm>
#include <atomic>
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

template <typename Sample>
int64_t planesToRgbaRowsOnThreads(const PlaneImageOf<Sample>& image, int32_t firstRow, int32_t endRow,
                                  Imf::Rgba* pixels, int threads)
{
    if (threads <= 1 || endRow - firstRow < 8) return planesToRgbaRows(image, firstRow, endRow, pixels);
    // Pieces of whole 4-row groups, as the fast copy takes rows.
    std::atomic<int64_t> overflows{0};
    forPiecesOnThreads(firstRow, endRow, 4, threads, [&](int64_t y0, int64_t y1) {
        overflows += planesToRgbaRows(image, int32_t(y0), int32_t(y1), pixels + (y0 - firstRow) * int64_t(image.width));
    });
    return overflows;
}

template int64_t planesToRgbaRowsOnThreads(const PlaneImage&, int32_t, int32_t, Imf::Rgba*, int);
template int64_t planesToRgbaRowsOnThreads(const SinglePlaneImage&, int32_t, int32_t, Imf::Rgba*, int);
