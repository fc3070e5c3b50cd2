// The copy pool: pieces side by side on the library's worker threads, each
// sample once, and what a piece throws carried out to the calling thread.
#include "library_threads.h"
#include "outcome.h"
#include "parallel_copy.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Holds each piece until another has started too, or until a generous
// guard has passed: pieces that run one after another on one thread wait
// out the guard and are seen alone.
class Partners {
public:
    void meet()
    {
        ++started_;
        const Clock::time_point until = Clock::now() + std::chrono::seconds(10);
        while (started_ < 2 && Clock::now() < until) std::this_thread::yield();
    }

private:
    std::atomic<int> started_{0};
};

TEST(CopyPool, PiecesRunSideBySideOnTheLibrarysThreadsAndCoverTheRangeOnce)
{
    const LibraryThreads threads(4);
    ASSERT_GT(threads.count(), 1) << "no worker thread started";
    const int64_t begin = 3, end = 1003, step = 8;
    std::vector<std::atomic<int>> visits(end);
    std::mutex mutex;
    std::set<std::thread::id> ran;
    std::vector<std::pair<int64_t, int64_t>> pieces;
    Partners partners;
    forPiecesOnThreads(begin, end, step, threads.count(), [&](int64_t from, int64_t to) {
        partners.meet();
        for (int64_t i = from; i < to; ++i) ++visits[size_t(i)];
        const std::lock_guard<std::mutex> lock(mutex);
        ran.insert(std::this_thread::get_id());
        pieces.emplace_back(from, to);
    });
    for (int64_t i = 0; i < end; ++i) ASSERT_EQ(visits[size_t(i)], i >= begin) << "sample " << i;
    EXPECT_EQ(ran.count(std::this_thread::get_id()), 0u) << "a piece ran on the calling thread";
    EXPECT_GE(ran.size(), 2u) << "the pieces ran on " << ran.size() << " thread";
    for (const auto& piece : pieces) {
        if (piece.second != end) {
            EXPECT_EQ((piece.second - piece.first) % step, 0) << piece.first;
        }
    }
}

// What a piece throws, by its kind, with what the cores' guard makes of it.
struct Thrown {
    const char* kind;
    void (*raise)();
    Failure failure;
    const char* reason;
};

const Thrown thrown[] = {
    {"bad_alloc", [] { throw std::bad_alloc(); }, Failure::outOfMemory, "not enough memory"},
    {"runtime_error", [] { throw std::runtime_error("piece 3 failed"); }, Failure::damaged, "piece 3 failed"},
    {"not an exception", [] { throw 7; }, Failure::damaged, "unknown error in the OpenEXR library"},
};

TEST(CopyPool, APieceThatThrowsFailsTheCallOnceEveryPieceHasEnded)
{
    for (const int count : {0, 4}) {
        const LibraryThreads threads(count);
        ASSERT_EQ(threads.count() > 1, count > 1);
        for (const Thrown& row : thrown) {
            std::atomic<int> running{0}, runningAtTheEnd{-1};
            const Outcome outcome = guarded([&](Outcome&) {
                try {
                    forPiecesOnThreads(0, 800, 8, threads.count(), [&](int64_t from, int64_t to) {
                        ++running;
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                        --running;
                        if (from == 0 || to == 800) row.raise();  // the first piece and the last
                    });
                } catch (...) {
                    runningAtTheEnd = int(running);
                    throw;
                }
            });
            const std::string what = std::string(row.kind) + ", " + std::to_string(count) + " threads";
            EXPECT_EQ(runningAtTheEnd, 0) << what << ": pieces still ran when the call failed";
            EXPECT_EQ(outcome.failure, row.failure) << what;
            EXPECT_STREQ(outcome.reason.text, row.reason) << what;
        }
        // The pool goes on working after a failure.
        std::atomic<int64_t> copied{0};
        forPiecesOnThreads(0, 800, 8, threads.count(), [&](int64_t from, int64_t to) { copied += to - from; });
        EXPECT_EQ(copied, 800) << count << " threads";
    }
}

}  // namespace
