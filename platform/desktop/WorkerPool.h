#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Platform::Desktop {

// A small fixed pool of worker threads. Work still queued when the pool is destroyed is dropped;
// work already running finishes first, told by WorkerStop that the pool is stopping.
class WorkerPool {
public:
    explicit WorkerPool(unsigned threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void Run(std::function<void()> work);
    // Tells the running work to stop (WorkerStop::Requested), waits for it and drops the rest; work
    // given later is dropped too.
    void Stop();

private:
    void Serve(const std::stop_token& stop);

    std::mutex mutex_;
    std::condition_variable_any ready_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::jthread> threads_;
};

}  // namespace Platform::Desktop
