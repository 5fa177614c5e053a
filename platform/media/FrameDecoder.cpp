#include "platform/media/FrameDecoder.h"

#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/core/Backend.h"
#include "platform/core/Console.h"
#include "platform/core/MainLoop.h"
#include "platform/core/Task.h"

namespace Platform {

struct FrameDecoder::State {
    Reader reader;
    Handler handler;
    std::atomic<bool> busy = false;
    std::atomic<bool> alive = true;
    std::atomic<long> dropped = 0;
    std::atomic<long> decoded = 0;
    // Set while a worker reads a frame and hands the codes over; the destructor waits for it.
    std::mutex mutex;
    std::condition_variable idle;
    bool reading = false;

    bool BeginRead() {
        const std::lock_guard lock(mutex);
        reading = alive;
        return reading;
    }
    void EndRead() {
        {
            const std::lock_guard lock(mutex);
            reading = false;
        }
        idle.notify_all();
    }
};

FrameDecoder::FrameDecoder(Reader reader, Handler onMainThread) : state_(std::make_shared<State>()) {
    state_->reader = std::move(reader);
    state_->handler = std::move(onMainThread);
}

FrameDecoder::~FrameDecoder() {
    state_->alive = false;
    std::unique_lock lock(state_->mutex);
    state_->idle.wait(lock, [this] { return !state_->reading; });
}

bool FrameDecoder::Offer(const VideoFrame& frame) {
    if (!state_->alive || state_->busy.exchange(true)) {
        ++state_->dropped;
        return false;
    }
    RunOnWorker([state = state_, frame] {
        // A read queued before the decoder went is never started: its reader may be gone.
        if (!state->BeginRead()) {
            return;
        }
        const std::unique_ptr<State, void (*)(State*)> endRead(state.get(), [](State* s) { s->EndRead(); });
        std::vector<ReadCode> codes;
        try {
            codes = state->reader(frame);
        } catch (const std::exception& e) {
            Console::WriteLine(std::string("Frame not decoded: ") + e.what());
        }
        ++state->decoded;
        Backend::Current().Loop().Post([state, codes = std::move(codes)]() mutable {
            // Free for the next frame only once this one's codes are handed over, in order.
            state->busy = false;
            if (state->alive && !codes.empty()) {
                state->handler(std::move(codes));
            }
        });
    });
    return true;
}

long FrameDecoder::Dropped() const {
    return state_->dropped;
}

long FrameDecoder::Decoded() const {
    return state_->decoded;
}

}  // namespace Platform
