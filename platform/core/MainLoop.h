#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace Platform {

using Duration = std::chrono::milliseconds;

// A one-shot or repeating timer on the main loop. The loop keeps it until it has fired (one-shot) or
// is invalidated, so a caller may drop its reference.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void Invalidate() = 0;
    virtual bool IsValid() const = 0;
};

// The main thread's run loop. Post may be called from any thread; everything posted runs on the main
// thread, in order, never inside the caller.
class MainLoop {
public:
    virtual ~MainLoop() = default;

    // The installed backend's loop; throws Error when no backend is installed.
    static MainLoop& Current();
    static bool IsInstalled();

    virtual void Post(std::function<void()> work) = 0;
    virtual std::shared_ptr<Timer> PostAfter(Duration delay, std::function<void()> work) = 0;
    virtual std::shared_ptr<Timer> StartRepeating(Duration interval, std::function<void()> work) = 0;
    virtual bool IsMainThread() const = 0;

    // Runs until Quit (desktop) or until nothing is due (sim).
    virtual void Run() = 0;
    virtual void Quit() = 0;

    // Seconds since the loop started, on the loop's clock (virtual in the simulation).
    virtual Duration Now() const = 0;
};

// Runs work on a worker thread (desktop: a small pool; sim: a queue the test drains).
void RunOnWorker(std::function<void()> work);

}  // namespace Platform
