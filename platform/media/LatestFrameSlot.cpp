#include "platform/media/LatestFrameSlot.h"

#include <utility>

namespace Platform {

bool LatestFrameSlot::Put(Frame frame) {
    if (!frame) {
        return false;
    }
    Frame previous;
    const std::lock_guard lock(mutex_);
    // The old frame is let go after the lock: freeing it is the caller's work, not the reader's wait.
    previous = std::exchange(newest_, std::move(frame));
    if (waiting_) {
        ++replaced_;
        return false;
    }
    waiting_ = true;
    return true;
}

LatestFrameSlot::Frame LatestFrameSlot::Take() {
    const std::lock_guard lock(mutex_);
    if (!waiting_) {
        return nullptr;
    }
    waiting_ = false;
    return newest_;
}

LatestFrameSlot::Frame LatestFrameSlot::Newest() const {
    const std::lock_guard lock(mutex_);
    return newest_;
}

long LatestFrameSlot::Replaced() const {
    const std::lock_guard lock(mutex_);
    return replaced_;
}

}  // namespace Platform
