// The batch of files over threads when a step throws: the host raises its
// errors on the calling thread as exceptions, and memory may run out on
// any thread. Without care either ends the process (a joinable thread
// destroyed, or an exception leaving a thread).
#include "file_batch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <thread>

namespace {

// Steps that count what ran; file `throwing` throws in the step named.
struct Counted {
    std::atomic<int> opened{0}, hosted{0}, finished{0};

    int total() const { return opened + hosted + finished; }
    // Every thread joined: no step runs any more.
    void expectStill(const char* what) const
    {
        const int now = total();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(total(), now) << what << ": a step ran after the batch returned";
    }

    FileBatchSteps steps(size_t throwing, const char* where, size_t failing = size_t(-1))
    {
        FileBatchSteps s;
        s.open = [=](size_t k) {
            ++opened;
            if (k == throwing && where == std::string("open")) throw std::bad_alloc();
            return k != failing;
        };
        s.host = [=](size_t k) {
            ++hosted;
            if (k == throwing && where == std::string("host")) throw std::runtime_error("host");
            return true;
        };
        s.finish = [=](size_t k) {
            // Long enough that other workers are still at work when a step
            // throws.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ++finished;
            if (k == throwing && where == std::string("finish")) throw std::bad_alloc();
            return true;
        };
        return s;
    }
};

TEST(FileBatch, AHostStepThatThrowsIsThrownOnceEveryWorkerIsJoined)
{
    for (int threads : {1, 2, 4, 16}) {
        Counted counted;
        EXPECT_THROW(runFileBatch(40, threads, counted.steps(5, "host")), std::runtime_error) << threads;
        counted.expectStill("host");
        EXPECT_LT(counted.finished.load(), 40) << threads;
    }
}

TEST(FileBatch, AWorkerStepThatThrowsIsThrownOnTheCallingThread)
{
    for (const char* where : {"open", "finish"})
        for (int threads : {2, 4, 16}) {
            Counted counted;
            EXPECT_THROW(runFileBatch(40, threads, counted.steps(7, where)), std::bad_alloc) << where << threads;
            counted.expectStill(where);
        }
}

TEST(FileBatch, AnEarlierFileThatFailsIsReportedBeforeALaterOneThatThrew)
{
    for (int threads : {2, 4, 16}) {
        Counted counted;
        FileBatchResult result;
        ASSERT_NO_THROW(result = runFileBatch(40, threads, counted.steps(9, "finish", 3))) << threads;
        EXPECT_EQ(result.failed, 3u) << threads;
    }
}

TEST(FileBatch, ATickThatThrowsStopsTheBatchAndIsThrownOnceAllIsJoined)
{
    Counted counted;
    FileBatchSteps steps = counted.steps(size_t(-1), "");
    steps.tickSeconds = 0.001;
    steps.tick = [](size_t) -> bool { throw std::runtime_error("tick"); };
    EXPECT_THROW(runFileBatch(2000, 4, steps), std::runtime_error);
    counted.expectStill("tick");
    EXPECT_LT(counted.finished.load(), 2000);
}

}  // namespace
