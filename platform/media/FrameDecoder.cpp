#include "platform/media/FrameDecoder.h"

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
};

FrameDecoder::FrameDecoder(Reader reader, Handler onMainThread) : state_(std::make_shared<State>()) {
    state_->reader = std::move(reader);
    state_->handler = std::move(onMainThread);
}

FrameDecoder::~FrameDecoder() {
    state_->alive = false;
}

bool FrameDecoder::Offer(const VideoFrame& frame) {
    if (!state_->alive || state_->busy.exchange(true)) {
        ++state_->dropped;
        return false;
    }
    RunOnWorker([state = state_, frame] {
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
