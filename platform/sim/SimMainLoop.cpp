/*
 * Runs posted work and timers on a virtual clock. Posted work waits in a queue, timers in a map
 * ordered by deadline and then by sequence number. RunUntilIdle empties what is due at the present
 * time, and AdvanceBy moves the clock from one deadline to the next, draining at each. The mutex
 * guards the queue, the timers and the clock, and is released before any callback runs, so
 * callbacks may post or schedule more.
 */
#include "platform/sim/SimMainLoop.h"

#include <atomic>

namespace Platform::Sim {

class SimMainLoop::SimTimer final : public Timer {
public:
    void Invalidate() override { valid_ = false; }
    bool IsValid() const override { return valid_; }

private:
    std::atomic<bool> valid_{true};
};

SimMainLoop::SimMainLoop() : mainThread_(std::this_thread::get_id()) {}

void SimMainLoop::Post(std::function<void()> work) {
    const std::lock_guard lock(mutex_);
    posted_.push_back(std::move(work));
}

void SimMainLoop::Schedule(const std::shared_ptr<SimTimer>& timer, Duration due, Entry entry) {
    const std::lock_guard lock(mutex_);
    entry.timer = timer;
    timers_.emplace(std::make_pair(due, sequence_++), std::move(entry));
}

std::shared_ptr<Timer> SimMainLoop::PostAfter(Duration delay, std::function<void()> work) {
    auto timer = std::make_shared<SimTimer>();
    Schedule(timer, Now() + delay, Entry{nullptr, std::move(work), delay, false});
    return timer;
}

std::shared_ptr<Timer> SimMainLoop::StartRepeating(Duration interval, std::function<void()> work) {
    auto timer = std::make_shared<SimTimer>();
    Schedule(timer, Now() + interval, Entry{nullptr, std::move(work), interval, true});
    return timer;
}

bool SimMainLoop::IsMainThread() const {
    return std::this_thread::get_id() == mainThread_;
}

void SimMainLoop::Run() {
    RunUntilIdle();
}

Duration SimMainLoop::Now() const {
    const std::lock_guard lock(mutex_);
    return now_;
}

bool SimMainLoop::RunOnePosted() {
    std::function<void()> work;
    {
        const std::lock_guard lock(mutex_);
        if (posted_.empty()) {
            return false;
        }
        work = std::move(posted_.front());
        posted_.pop_front();
    }
    work();
    return true;
}

// Returns true for an invalidated timer too: removing it counts as progress, so RunUntilIdle goes
// on to the next entry.
bool SimMainLoop::FireOneDueTimer() {
    Entry entry;
    {
        const std::lock_guard lock(mutex_);
        const auto it = timers_.begin();
        if (it == timers_.end() || it->first.first > now_) {
            return false;
        }
        entry = std::move(it->second);
        timers_.erase(it);
    }
    if (!entry.timer->IsValid()) {
        return true;
    }
    // The next firing is queued before the work runs, so work that invalidates its own timer also
    // stops that firing. A one-shot timer already reads as invalid inside its work.
    if (entry.repeats) {
        Schedule(entry.timer, Now() + entry.interval, Entry{nullptr, entry.work, entry.interval, true});
    } else {
        entry.timer->Invalidate();
    }
    entry.work();
    return true;
}

void SimMainLoop::RunUntilIdle() {
    for (;;) {
        // Posted work goes first: a timer fires once the queue is empty, and the idle hook runs
        // when neither has anything left.
        if (RunOnePosted() || FireOneDueTimer()) {
            continue;
        }
        if (idleHook_ && idleHook_()) {
            continue;
        }
        return;
    }
}

// With a repeating timer of interval 3 started at 0, advancing by 10 stops the clock at 3, 6 and
// 9, firing each time, and then sets it to 10.
void SimMainLoop::AdvanceBy(Duration duration) {
    const Duration target = Now() + duration;
    RunUntilIdle();
    for (;;) {
        Duration next;
        {
            const std::lock_guard lock(mutex_);
            // Skip invalidated timers so they do not stop the clock early.
            while (!timers_.empty() && !timers_.begin()->second.timer->IsValid()) {
                timers_.erase(timers_.begin());
            }
            if (timers_.empty() || timers_.begin()->first.first > target) {
                now_ = target;
                break;
            }
            next = timers_.begin()->first.first;
            now_ = std::max(now_, next);
        }
        RunUntilIdle();
    }
    RunUntilIdle();
}

std::size_t SimMainLoop::PendingTimers() const {
    const std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& [key, entry] : timers_) {
        count += entry.timer->IsValid() ? 1 : 0;
    }
    return count;
}

}  // namespace Platform::Sim
