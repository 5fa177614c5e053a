#pragma once

#include <memory>
#include <mutex>

#include "platform/media/VideoFrame.h"

namespace Platform {

// Hands camera frames from a streaming thread to the main loop, keeping only the newest: a frame put
// while another still waits replaces it, and the reader is woken once per wait rather than once per
// frame. The lock guards pointer swaps only, so the camera never waits on a copy or on drawing.
class LatestFrameSlot {
public:
    using Frame = std::shared_ptr<const VideoFrame>;

    // Any thread. True when the reader must be woken (no frame was waiting); null frames are ignored.
    bool Put(Frame frame);
    // The waiting frame, or null when none waits; from now on the next Put wakes the reader again.
    Frame Take();
    // The newest frame put, taken or not; null before the first.
    Frame Newest() const;
    // Frames replaced before they were taken.
    long Replaced() const;

private:
    mutable std::mutex mutex_;
    Frame newest_;
    bool waiting_ = false;
    long replaced_ = 0;
};

}  // namespace Platform
