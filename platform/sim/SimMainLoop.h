#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/core/MainLoop.h"

namespace Platform::Sim {

// A deterministic main loop with a virtual clock: nothing runs until the test drains it, and time only
// moves when the test advances it. Timers with equal deadlines fire in the order they were added.
class SimMainLoop final : public MainLoop {
public:
    SimMainLoop();

    void Post(std::function<void()> work) override;
    std::shared_ptr<Timer> PostAfter(Duration delay, std::function<void()> work) override;
    std::shared_ptr<Timer> StartRepeating(Duration interval, std::function<void()> work) override;
    bool IsMainThread() const override;
    void Run() override;
    void Quit() override {}
    Duration Now() const override;

    // Runs posted work (and worker work, through the hook) until nothing is left at the current time.
    void RunUntilIdle();
    // Moves the clock forward, firing due timers in deadline order and draining after each.
    void AdvanceBy(Duration duration);
    std::size_t PendingTimers() const;

    // Called by RunUntilIdle to drain other queues too; returns true when it ran something.
    void SetIdleHook(std::function<bool()> hook) { idleHook_ = std::move(hook); }

private:
    class SimTimer;
    struct Entry {
        std::shared_ptr<SimTimer> timer;
        std::function<void()> work;
        Duration interval;
        bool repeats;
    };

    bool RunOnePosted();
    bool FireOneDueTimer();
    void Schedule(const std::shared_ptr<SimTimer>& timer, Duration due, Entry entry);

    mutable std::mutex mutex_;
    std::deque<std::function<void()>> posted_;
    std::multimap<std::pair<Duration, std::uint64_t>, Entry> timers_;
    std::uint64_t sequence_ = 0;
    Duration now_{0};
    std::thread::id mainThread_;
    std::function<bool()> idleHook_;
};

}  // namespace Platform::Sim
