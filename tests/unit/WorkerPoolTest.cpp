// The desktop backend's worker threads: work posted from many threads all runs, off the poster's
// thread, and a failing piece of work leaves the pool serving.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/core/WorkerStop.h"
#include "platform/desktop/WorkerPool.h"

namespace {

using Platform::WorkerStop;
using Platform::Desktop::WorkerPool;

// Counts finished work and lets the test wait for a number of them.
class Done {
public:
    void Add(std::thread::id thread) {
        {
            const std::lock_guard lock(mutex_);
            ++count_;
            threads_.insert(thread);
        }
        changed_.notify_all();
    }
    bool WaitFor(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return count_ >= count; });
    }
    std::set<std::thread::id> Threads() {
        const std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
    std::set<std::thread::id> threads_;
};

TEST(WorkerPoolTest, WorkPostedFromManyThreadsAllRunsOnWorkers) {
    constexpr int kPosters = 4;
    constexpr int kPerPoster = 200;
    Done done;
    WorkerPool pool(3);
    std::vector<std::jthread> posters;
    for (int p = 0; p < kPosters; ++p) {
        posters.emplace_back([&] {
            for (int i = 0; i < kPerPoster; ++i) {
                pool.Run([&] { done.Add(std::this_thread::get_id()); });
            }
        });
    }
    posters.clear();
    ASSERT_TRUE(done.WaitFor(kPosters * kPerPoster));
    const auto threads = done.Threads();
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
    EXPECT_LE(threads.size(), 3u);
}

TEST(WorkerPoolTest, FailingWorkLeavesThePoolServing) {
    Done done;
    WorkerPool pool(1);
    pool.Run([] { throw std::runtime_error("broken"); });
    pool.Run([&] { done.Add(std::this_thread::get_id()); });
    EXPECT_TRUE(done.WaitFor(1));
}

TEST(WorkerPoolTest, DestroyingThePoolWaitsForRunningWorkAndDropsQueuedWork) {
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    std::atomic<int> finished{0};
    // Outlives the pool: it lets the running work end only once the pool is being destroyed.
    std::jthread releaser;
    {
        WorkerPool pool(1);
        pool.Run([&] {
            started = true;
            while (!release) {
                std::this_thread::yield();
            }
            ++finished;
        });
        pool.Run([&] { ++finished; });
        while (!started) {
            std::this_thread::yield();
        }
        releaser = std::jthread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            release = true;
        });
    }
    EXPECT_EQ(finished.load(), 1);
}

// Work that is running when its pool stops is told so, and can end at once instead of holding up the
// exit; no other thread is ever told.
TEST(WorkerPoolTest, RunningWorkIsToldThatItsPoolStops) {
    std::atomic<bool> started{false};
    std::atomic<bool> toldBeforeStop{true};
    std::atomic<bool> told{false};
    {
        WorkerPool pool(1);
        pool.Run([&] {
            toldBeforeStop = WorkerStop::Requested();
            started = true;
            // Bounded, so that a pool that never tells does not hang the test.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!WorkerStop::Requested() && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::yield();
            }
            told = WorkerStop::Requested();
        });
        while (!started) {
            std::this_thread::yield();
        }
    }
    EXPECT_FALSE(toldBeforeStop.load());
    EXPECT_TRUE(told.load());
    EXPECT_FALSE(WorkerStop::Requested());
}

}  // namespace
