#pragma once

#include "platform/media/VideoFrame.h"

namespace Platform {

// A frame handed to the frame delegate; released when the delegate is done with it.
class BarcodeKitFrame {
public:
    explicit BarcodeKitFrame(VideoFrame frame) : frame_(std::move(frame)) {}
    const VideoFrame& Picture() const { return frame_; }
    void Release() {
        frame_ = {};
        released_ = true;
    }
    bool Released() const { return released_; }

private:
    VideoFrame frame_;
    bool released_ = false;
};

}  // namespace Platform
