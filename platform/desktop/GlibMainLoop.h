#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/core/MainLoop.h"

typedef struct _GMainLoop GMainLoop;

namespace Platform::Desktop {

// The main loop on the GLib default main context. Posted work runs in posting order from one idle
// source, so ordering holds however many threads post; timers are GLib timeout sources.
class GlibMainLoop final : public MainLoop {
public:
    GlibMainLoop();
    ~GlibMainLoop() override;
    GlibMainLoop(const GlibMainLoop&) = delete;
    GlibMainLoop& operator=(const GlibMainLoop&) = delete;

    void Post(std::function<void()> work) override;
    std::shared_ptr<Timer> PostAfter(Duration delay, std::function<void()> work) override;
    std::shared_ptr<Timer> StartRepeating(Duration interval, std::function<void()> work) override;
    bool IsMainThread() const override;
    void Run() override;
    void Quit() override;
    Duration Now() const override;

    // Turns the loop until the condition holds or the time is up; true when the condition held.
    bool RunUntil(const std::function<bool()>& condition, Duration timeout);

    // Runs work and writes any exception to the console: nothing may unwind through GLib's C frames.
    static void Guarded(const std::function<void()>& work);

private:
    class GlibTimer;
    struct Queue;

    std::shared_ptr<Timer> Schedule(Duration delay, std::function<void()> work, bool repeats);

    std::shared_ptr<Queue> queue_;
    std::thread::id mainThread_;
    std::chrono::steady_clock::time_point start_;
    GMainLoop* loop_;
};

}  // namespace Platform::Desktop
