/*
 * Runs work on GLib's default main context. Posted functions go through a locked queue that an
 * idle source drains, while each timer has a timeout source of its own. The sources share
 * ownership of the queue and the timers, so neither disappears while GLib may still call it. Run
 * and RunUntil turn the same context, so posted work and timers are served under both.
 */
#include "platform/desktop/GlibMainLoop.h"

#include <glib.h>

#include <atomic>

#include "platform/core/Console.h"
#include "platform/core/Error.h"

namespace Platform::Desktop {

// Shared with the idle source, so a post from a worker after the loop is gone cannot reach freed memory.
struct GlibMainLoop::Queue {
    std::mutex mutex;
    std::deque<std::function<void()>> posted;
    bool wakeupPending = false;

    // Takes the whole queue in one swap and runs it unlocked, so work may itself post without a
    // deadlock. The flag is cleared under the same lock, so a post made during the batch asks for
    // a new wake-up: with A and B queued and A posting C, the batch is A and B, and C waits for
    // the next drain.
    void Drain() {
        std::deque<std::function<void()>> batch;
        {
            const std::lock_guard lock(mutex);
            batch.swap(posted);
            wakeupPending = false;
        }
        for (auto& work : batch) {
            Guarded(work);
        }
    }
};

class GlibMainLoop::GlibTimer final : public Timer {
public:
    GlibTimer(std::function<void()> work, bool repeats) : work_(std::move(work)), repeats_(repeats) {}
    ~GlibTimer() override {
        if (source_ != nullptr) {
            g_source_unref(source_);
        }
    }

    void Invalidate() override {
        // The exchange lets one call through, however often this is called. Destroying the source
        // also releases its share of the timer.
        if (valid_.exchange(false) && source_ != nullptr) {
            g_source_destroy(source_);
        }
    }
    bool IsValid() const override { return valid_; }

    // The source keeps this shared pointer until it is destroyed, so a timer still fires when the
    // caller drops its handle. A negative delay counts as zero.
    void Attach(std::shared_ptr<GlibTimer> self, Duration delay) {
        source_ = g_timeout_source_new(static_cast<guint>(std::max<long long>(0, delay.count())));
        auto holder = std::make_unique<std::shared_ptr<GlibTimer>>(std::move(self));
        g_source_set_callback(source_, &GlibTimer::Fire, holder.release(), [](gpointer data) {
            std::unique_ptr<std::shared_ptr<GlibTimer>>(static_cast<std::shared_ptr<GlibTimer>*>(data));
        });
        g_source_attach(source_, nullptr);
    }

private:
    static gboolean Fire(gpointer data) {
        // Keeps the timer alive while its work runs, even when the work invalidates it.
        const auto timer = *static_cast<std::shared_ptr<GlibTimer>*>(data);
        if (!timer->valid_) {
            return G_SOURCE_REMOVE;
        }
        // A one-shot timer becomes invalid before its work runs, so the work already sees it as
        // spent. The flag is read again afterwards because a repeating timer's work may have
        // invalidated it.
        if (!timer->repeats_) {
            timer->valid_ = false;
        }
        Guarded(timer->work_);
        return timer->valid_ ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
    }

    std::function<void()> work_;
    bool repeats_;
    std::atomic<bool> valid_{true};
    GSource* source_ = nullptr;
};

// The constructing thread becomes the main thread for IsMainThread, and Now counts from this
// moment.
GlibMainLoop::GlibMainLoop()
    : queue_(std::make_shared<Queue>()),
      mainThread_(std::this_thread::get_id()),
      start_(std::chrono::steady_clock::now()),
      loop_(g_main_loop_new(nullptr, FALSE)) {}

GlibMainLoop::~GlibMainLoop() {
    g_main_loop_unref(loop_);
}

void GlibMainLoop::Guarded(const std::function<void()>& work) {
    try {
        work();
    } catch (...) {
        const Error error = Error::FromCurrent();
        Console::WriteLine("Unhandled exception on the main loop: " + error.TypeName() + ": " +
                           error.Message());
    }
}

void GlibMainLoop::Post(std::function<void()> work) {
    bool wake = false;
    {
        const std::lock_guard lock(queue_->mutex);
        queue_->posted.push_back(std::move(work));
        // Only the post that finds no wake-up pending adds a source: three posts before a drain
        // make one source and one batch of three.
        wake = !queue_->wakeupPending;
        queue_->wakeupPending = true;
    }
    if (!wake) {
        return;
    }
    auto holder = std::make_unique<std::shared_ptr<Queue>>(queue_);
    // The default priority, above the usual idle one, puts posted work level with the timeouts, so
    // other busy sources do not hold it back.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::shared_ptr<Queue>*>(data))->Drain();
            return G_SOURCE_REMOVE;
        },
        holder.release(),
        [](gpointer data) {
            std::unique_ptr<std::shared_ptr<Queue>>(static_cast<std::shared_ptr<Queue>*>(data));
        });
}

std::shared_ptr<Timer> GlibMainLoop::Schedule(Duration delay, std::function<void()> work, bool repeats) {
    auto timer = std::make_shared<GlibTimer>(std::move(work), repeats);
    timer->Attach(timer, delay);
    return timer;
}

std::shared_ptr<Timer> GlibMainLoop::PostAfter(Duration delay, std::function<void()> work) {
    return Schedule(delay, std::move(work), false);
}

std::shared_ptr<Timer> GlibMainLoop::StartRepeating(Duration interval, std::function<void()> work) {
    return Schedule(interval, std::move(work), true);
}

bool GlibMainLoop::IsMainThread() const {
    return std::this_thread::get_id() == mainThread_;
}

void GlibMainLoop::Run() {
    g_main_loop_run(loop_);
}

// Ends Run only; a RunUntil in progress goes on until its condition or its deadline.
void GlibMainLoop::Quit() {
    g_main_loop_quit(loop_);
}

Duration GlibMainLoop::Now() const {
    return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - start_);
}

bool GlibMainLoop::RunUntil(const std::function<bool()>& condition, Duration timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // A periodic wake-up, so a blocking iteration cannot sleep past the deadline.
    const guint tick = g_timeout_add(
        20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    bool held = false;
    // The condition is tested before the clock, so it is checked at least once even with a zero
    // timeout, and once more after the last iteration. Long work inside an iteration can still
    // overrun the deadline.
    while (!(held = condition()) && std::chrono::steady_clock::now() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
    }
    g_source_remove(tick);
    return held;
}

}  // namespace Platform::Desktop
