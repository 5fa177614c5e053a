#include "platform/desktop/WorkerPool.h"

#include "platform/core/Console.h"
#include "platform/core/Error.h"
#include "platform/core/WorkerStop.h"

namespace Platform::Desktop {

WorkerPool::WorkerPool(unsigned threads) {
    for (unsigned i = 0; i < threads; ++i) {
        threads_.emplace_back([this](const std::stop_token& stop) { Serve(stop); });
    }
}

WorkerPool::~WorkerPool() {
    Stop();
}

void WorkerPool::Stop() {
    for (auto& thread : threads_) {
        thread.request_stop();
    }
    ready_.notify_all();
    threads_.clear();
}

void WorkerPool::Run(std::function<void()> work) {
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
    }
    ready_.notify_one();
}

void WorkerPool::Serve(const std::stop_token& stop) {
    // Running work sees the stop too (a transfer then ends instead of holding up the exit).
    WorkerStop::Attach(stop);
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            // Once the pool is stopping, queued work is dropped even when some is waiting.
            if (!ready_.wait(lock, stop, [this] { return !queue_.empty(); }) || stop.stop_requested()) {
                return;
            }
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        try {
            work();
        } catch (...) {
            const Error error = Error::FromCurrent();
            Console::WriteLine("Unhandled exception on a worker: " + error.TypeName() + ": " +
                               error.Message());
        }
    }
}

}  // namespace Platform::Desktop
